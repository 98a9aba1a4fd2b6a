#include "harness/browser/FileUrl.h"

#include <cctype>
#include <cstdio>
#include <string_view>

std::string FileUrl(const std::filesystem::path& Path) {
  std::string url = "file://";
  for (const char c : std::filesystem::absolute(Path).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("/-._~").find(c) != std::string_view::npos) {
      url += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(byte));
      url += escaped;
    }
  }
  return url;
}
