#include <gtest/gtest.h>

#include <string>

#include "harness/browser/Base64.h"
#include "harness/browser/BrowserError.h"

TEST(Base64, DecodesWithoutThePaddingsBytes) {
  // The vectors of RFC 4648, in each case of padding.
  const struct {
    std::string Text, Bytes;
  } cases[] = {{"", ""},
               {"Zg==", "f"},
               {"Zm8=", "fo"},
               {"Zm9v", "foo"},
               {"Zm9vYg==", "foob"},
               {"Zm9vYmE=", "fooba"},
               {"Zm9vYmFy", "foobar"},
               {"AP8A", std::string("\0\xff\0", 3)}};
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.Text), c.Bytes) << c.Text;
}

TEST(Base64, RefusesWhatIsNotBase64) {
  for (const char* text : {"Zg", "Zm9", "Zm9v!", "Zm9vZ.=="})
    EXPECT_THROW(DecodeBase64(text), TBrowserError) << text;
}
