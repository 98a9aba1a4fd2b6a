#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/Png.h"

namespace {

// A PNG of the given layout written by libpng's own simple interface, so the decoder is
// checked against files it did not make itself.
std::string Written(png_uint_32 Format, int Width, int Height, const void* Pixels,
                    const void* Colormap = nullptr, png_uint_32 ColormapEntries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(Width);
  image.height = static_cast<png_uint_32>(Height);
  image.format = Format;
  image.colormap_entries = ColormapEntries;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, Pixels, 0, Colormap))
    throw std::runtime_error(image.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, Pixels, 0, Colormap))
    throw std::runtime_error(image.message);
  out.resize(size);
  return out;
}

}  // namespace

TEST(Png, DecodesEveryLayoutToRgb) {
  // 3 x 2 pixels, the same picture in each layout where the layout can hold it.
  const std::vector<std::uint32_t> rgb = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0x102030, 0xFFFFFF, 0x000000};
  std::vector<png_byte> rgb8, rgba8;
  std::vector<png_uint_16> rgb16;
  for (std::uint32_t p : rgb) {
    for (int shift : {16, 8, 0}) {
      const auto channel = static_cast<png_byte>(p >> shift);
      rgb8.push_back(channel);
      rgba8.push_back(channel);
      rgb16.push_back(static_cast<png_uint_16>(channel << 8 | 0x7F));
    }
    rgba8.push_back(0x40);  // Mostly transparent: the colour must come through as it is.
  }
  const std::vector<png_byte> palette = {0x11, 0x22, 0x33, 0xEE, 0xDD, 0xCC};
  const std::vector<png_byte> indices = {0, 1, 1, 0, 1, 0};
  const std::vector<png_byte> grey = {0x00, 0x80, 0xFF, 0x01, 0x7F, 0xFE};

  struct TCase {
    const char* Name;
    std::string File;
    std::vector<std::uint32_t> Expected;
  } cases[] = {
      {"RGB 8", Written(PNG_FORMAT_RGB, 3, 2, rgb8.data()), rgb},
      {"RGBA 8", Written(PNG_FORMAT_RGBA, 3, 2, rgba8.data()), rgb},
      // The linear format is written 16 bits a channel; the high byte is the 8-bit value.
      {"RGB 16", Written(PNG_FORMAT_LINEAR_RGB, 3, 2, rgb16.data()), rgb},
      // Two palette entries make a 1-bit palette image, packed eight pixels a byte.
      {"palette",
       Written(PNG_FORMAT_RGB_COLORMAP, 3, 2, indices.data(), palette.data(), 2),
       {0x112233, 0xEEDDCC, 0xEEDDCC, 0x112233, 0xEEDDCC, 0x112233}},
      {"grey",
       Written(PNG_FORMAT_GRAY, 3, 2, grey.data()),
       {0x000000, 0x808080, 0xFFFFFF, 0x010101, 0x7F7F7F, 0xFEFEFE}},
  };
  for (const auto& c : cases) {
    const TRgbImage image = DecodePng(c.File);
    EXPECT_EQ(image.Width, 3) << c.Name;
    EXPECT_EQ(image.Height, 2) << c.Name;
    EXPECT_EQ(image.Pixels, c.Expected) << c.Name;
  }
}

TEST(Png, EncodedImageDecodesToTheSamePixels) {
  TRgbImage image{7, 5, {}};
  for (std::uint32_t i = 0; i < 35; ++i) image.Pixels.push_back(i * 0x050709u & 0xFFFFFF);
  const TRgbImage back = DecodePng(EncodePng(image));
  EXPECT_EQ(back.Width, 7);
  EXPECT_EQ(back.Height, 5);
  EXPECT_EQ(back.Pixels, image.Pixels);
  EXPECT_EQ(back.At(6, 4), image.Pixels[34]);
}

TEST(Png, RefusesWhatIsNoWholePng) {
  TRgbImage image{4, 4, std::vector<std::uint32_t>(16, 0x123456)};
  const std::string good = EncodePng(image);
  EXPECT_THROW(DecodePng(""), std::runtime_error);
  EXPECT_THROW(DecodePng("not a picture at all"), std::runtime_error);
  EXPECT_THROW(DecodePng(good.substr(0, good.size() / 2)), std::runtime_error);
  std::string damaged = good;
  damaged[20] = static_cast<char>(damaged[20] ^ 0x01);  // Inside the header, under its checksum.
  EXPECT_THROW(DecodePng(damaged), std::runtime_error);
  EXPECT_THROW(EncodePng(TRgbImage{4, 4, std::vector<std::uint32_t>(15)}), std::runtime_error);
}
