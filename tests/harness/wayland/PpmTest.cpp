#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/harness/wayland/Ppm.h"

namespace {

using namespace std::string_literals;

TEST(Ppm, ReadsPixelsRowByRow) {
  const TShot map = ParsePpm("P6\n# a comment\n3 2\n255\n"s + "\x01\x02\x03\xFF\x00\x00"s +
                             "\x00\xFF\x00"s + "\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00"s);
  ASSERT_EQ(map.Width, 3);
  ASSERT_EQ(map.Height, 2);
  EXPECT_EQ(map.At(0, 0), 0x010203u);
  EXPECT_EQ(map.At(1, 0), 0xFF0000u);
  EXPECT_EQ(map.At(2, 0), 0x00FF00u);
  EXPECT_EQ(map.At(0, 1), 0x0000FFu);
  EXPECT_EQ(map.At(1, 1), 0xFFFFFFu);
  EXPECT_EQ(map.At(2, 1), 0x000000u);
}

TEST(Ppm, RefusesOtherFormatsAndWrongLengths) {
  for (const std::string& data :
       {"P3\n1 1\n255\n1 2 3"s, "P6\n1 1\n65535\n\0\0\0\0\0\0"s, "P6\n1 1\n255\n\0\0"s,
        "P6\n1 1\n255\n\0\0\0\0"s, "P6\n1\n"s, "P6 x 1 255 \0\0\0"s, ""s})
    EXPECT_THROW(ParsePpm(data), std::runtime_error) << data;
}

}  // namespace
