#include "tests/harness/wayland/Ppm.h"

#include <cctype>
#include <stdexcept>
#include <string>

TShot ParsePpm(std::string_view Data) {
  std::size_t at = 0;
  const auto fail = [](const std::string& What) -> void {
    throw std::runtime_error("PPM: " + What);
  };
  const auto space = [&] {
    while (at < Data.size()) {
      if (Data[at] == '#') {
        while (at < Data.size() && Data[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(Data[at]))) {
        ++at;
      } else {
        break;
      }
    }
  };
  const auto number = [&] {
    space();
    long value = 0;
    const std::size_t from = at;
    while (at < Data.size() && std::isdigit(static_cast<unsigned char>(Data[at])) &&
           value < 1000000)
      value = value * 10 + (Data[at++] - '0');
    if (at == from || value >= 1000000) fail("bad header");
    return static_cast<int>(value);
  };
  if (Data.substr(0, 2) != "P6") fail("not a binary PPM");
  at = 2;
  TShot map;
  map.Width = number();
  map.Height = number();
  if (number() != 255) fail("only 8 bits per channel are read");
  // Exactly one whitespace character separates the header from the pixels.
  if (at >= Data.size() || !std::isspace(static_cast<unsigned char>(Data[at]))) fail("bad header");
  ++at;
  const std::size_t count =
      static_cast<std::size_t>(map.Width) * static_cast<std::size_t>(map.Height);
  if (Data.size() - at != count * 3)
    fail(std::to_string(Data.size() - at) + " bytes of pixels for " + std::to_string(map.Width) +
         " x " + std::to_string(map.Height));
  map.Pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto channel = [&](std::size_t c) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(Data[at + i * 3 + c]));
    };
    map.Pixels[i] = channel(0) << 16 | channel(1) << 8 | channel(2);
  }
  return map;
}
