#include "tests/harness/browser/TemporaryFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/harness/browser/BrowserError.h"

TTemporaryFolder::TTemporaryFolder(const std::string& Prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + Prefix + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    throw TBrowserError("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
  FPath = buffer.data();
}

TTemporaryFolder::~TTemporaryFolder() {
  // A process that has just been stopped may still be finishing a write into the folder, so
  // a removal that meets a new entry is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(FPath, error);
    if (!error) return;
  }
}
