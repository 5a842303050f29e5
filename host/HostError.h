// What the host library reports when a plug-in cannot be loaded or driven.
#pragma once

#include <stdexcept>

class HostError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
