#include "harness/browser/Base64.h"

#include <openssl/evp.h>

#include "harness/browser/BrowserError.h"

std::string DecodeBase64(std::string_view Text) {
  if (Text.size() % 4 != 0) throw TBrowserError("base64: length is not a multiple of four");
  std::string out(3 * (Text.size() / 4), '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(Text.data()),
                                      static_cast<int>(Text.size()));
  if (written < 0) throw TBrowserError("base64: not base64");
  // The block decoder counts the padding as zero bytes; they are not part of the data.
  const std::size_t padding = Text.ends_with("==") ? 2 : Text.ends_with('=') ? 1 : 0;
  out.resize(static_cast<std::size_t>(written) - padding);
  return out;
}
