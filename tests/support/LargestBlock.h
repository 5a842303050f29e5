// The longest block any module test renders, the most quelbor-render's --block allows; the tests
// switch instances on for it.
#pragma once

#include "abi/VstInterface.h"

constexpr VstInt32 kLargestBlock = 65536;
