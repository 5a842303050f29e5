// What the tests' hosts tell a plug-in that asks for its host's name.
#pragma once

inline constexpr const char* kTestHostName = "quelbor tests";
