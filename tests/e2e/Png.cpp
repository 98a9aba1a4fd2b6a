/*
 * Builds a PNG image in memory and writes it to disk in one go. WritePng lays the pixels out as
 * raw scanlines, compresses them with zlib, then appends the header, data and end chunks after the
 * signature, in that order. Chunk frames each one with its length and checksum.
 */
#include "tests/e2e/Png.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace {

// Most significant byte first, the order PNG uses for its integers: 500 (0x1F4) is appended as 00
// 00 01 F4.
void Put32(std::string& Out, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out += static_cast<char>((Value >> shift) & 0xFF);
}

void Chunk(std::string& Out, const char* Type, const std::string& Data) {
  Put32(Out, static_cast<std::uint32_t>(Data.size()));
  // The checksum covers the type and the data but not the length, so those two are joined before
  // it is taken.
  const std::string typed = std::string(Type, 4) + Data;
  Out += typed;
  Put32(Out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                              static_cast<uInt>(typed.size()))));
}

}  // namespace

void WritePng(const std::string& Path, int Width, int Height,
              const std::vector<std::uint32_t>& Pixels) {
  std::string raw;
  for (int y = 0; y < Height; ++y) {
    raw += '\0';  // No filter.
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t p = Pixels[static_cast<std::size_t>(y * Width + x)];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  // compress2 has lowered size from the worst-case bound to the bytes really written; without this
  // cut the data chunk would end in leftover zero bytes.
  packed.resize(size);

  std::string header;
  Put32(header, static_cast<std::uint32_t>(Width));
  Put32(header, static_cast<std::uint32_t>(Height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace.
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  std::ofstream(Path, std::ios::binary) << png;
}
