#pragma once

#include <string_view>

#include "tests/harness/Driver.h"

// Reads a binary PPM (P6) of 8 bits per channel, header comments allowed. Throws
// std::runtime_error for anything else, and for data shorter or longer than the header says.
TShot ParsePpm(std::string_view Data);
