#include "tests/harness/browser/Base64.h"

#include <openssl/evp.h>

#include <cctype>

#include "tests/harness/browser/BrowserError.h"

std::string EncodeBase64(std::string_view Bytes) {
  std::string out(4 * ((Bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(Bytes.data()),
                                      static_cast<int>(Bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::string DecodeBase64(std::string_view Text) {
  if (Text.size() % 4 != 0) throw TBrowserError("base64: length is not a multiple of four");
  // The block decoder lets stray padding through; only one or two at the very end belong.
  std::size_t padding = 0;
  while (padding < Text.size() && Text[Text.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) throw TBrowserError("base64: too much padding");
  for (std::size_t i = 0; i + padding < Text.size(); ++i) {
    const char c = Text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/')
      throw TBrowserError("base64: not base64");
  }
  std::string out(3 * (Text.size() / 4), '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(Text.data()),
                                      static_cast<int>(Text.size()));
  if (written < 0) throw TBrowserError("base64: not base64");
  // The block decoder counts the padding as zero bytes; they are not part of the data.
  out.resize(static_cast<std::size_t>(written) - padding);
  return out;
}
