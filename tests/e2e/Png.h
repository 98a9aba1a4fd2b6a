#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 0xRRGGBB pixels, row by row, as an RGB PNG file.
void WritePng(const std::string& Path, int Width, int Height,
              const std::vector<std::uint32_t>& Pixels);
