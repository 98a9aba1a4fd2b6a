/*
 * Checks base64 in both directions against fixed pairs, and that malformed text makes the decoder
 * throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/browser/Base64.h"
#include "tests/harness/browser/BrowserError.h"

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // The vectors of RFC 4648, each padding case, and every byte value.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The last row takes its text from the encoder itself, so it proves only the round trip.
  const struct {
    std::string Bytes, Text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\0", 3), "AP8A"},
      {all, EncodeBase64(all)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64(c.Bytes), c.Text) << c.Text;
    EXPECT_EQ(DecodeBase64(c.Text), c.Bytes) << c.Text;
  }
  // 256 bytes make 86 groups of three, the last one padded, and 86 * 4 = 344.
  EXPECT_EQ(EncodeBase64(all).size(), 344u);
}

TEST(Base64, RefusesWhatIsNotWholeBase64) {
  for (const char* text :
       {"Zg", "Zm9", "Zm9v!", "Zm9v Zg==", "Z===", "Zm9v\n", "Zm9vZ=g=", "Zm9vZ.==", "===="})
    EXPECT_THROW(DecodeBase64(text), TBrowserError) << text;
}
