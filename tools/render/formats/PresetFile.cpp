/*
 * Copies a preset into one growing vector in pieces of up to 64 KiB, and gives up with an
 * exception once the limit is passed or the stream fails.
 */
#include "tools/render/formats/PresetFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

std::vector<unsigned char> readPresetFile(const std::string& path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        throw std::runtime_error(std::string("cannot open the preset: ") + std::strerror(errno));
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + count);
        if (bytes.size() > kLargestPresetFile)
            throw std::runtime_error("the preset is larger than 1 GiB; not read further");
    }
    // fread returns 0 at the end and on an error alike; without this test a failed read would pass
    // as a shorter preset.
    if (std::ferror(file.get()))
        throw std::runtime_error(std::string("cannot read the preset: ") + std::strerror(errno));
    return bytes;
}
