// What the host library reports when a plug-in cannot be loaded or driven.
#pragma once

#include <stdexcept>
#include <string>

class HostError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// `message` as said of the plug-in at `path`: begun with the path once, whether the message
// already begins with it or not.
inline std::string aboutPlugin(const std::string& path, const std::string& message)
{
    const std::string prefix = path + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message : prefix + message;
}
