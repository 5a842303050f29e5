// How the tool's one-line messages show what they hold: text from outside (a file's name, a
// plug-in's output), figures and counts.
#pragma once

#include <cstdint>
#include <string>

// `text` with every control character (a line end, an escape) written as a C escape (\n,
// \x1b), so that it cannot break a one-line message or act on the terminal.
std::string shownInOneLine(const std::string& text);

// printf's figure of `value` in `format` ("%.3f", "%g"), however many characters it takes.
std::string figure(const char* format, double value);

// "0x9F".
std::string hexByte(unsigned char byte);

// "1 frame", "3 frames".
std::string counted(std::int64_t count, const char* thing);
