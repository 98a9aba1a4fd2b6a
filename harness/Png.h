#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pixels row by row, each 0xRRGGBB.
struct TRgbImage {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;

  std::uint32_t At(int X, int Y) const {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(X)];
  }
};

// Any PNG libpng reads (grey, palette, RGB, with alpha or 16 bits a channel) as 8-bit RGB; the
// alpha channel is dropped, not composed. Throws std::runtime_error on a damaged file.
TRgbImage DecodePng(std::string_view Bytes);

// An 8-bit RGB PNG of the image.
std::string EncodePng(const TRgbImage& Image);
void WritePng(const std::string& Path, const TRgbImage& Image);
