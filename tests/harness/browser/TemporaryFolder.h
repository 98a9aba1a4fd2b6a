#pragma once

#include <string>

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes.
class TTemporaryFolder {
 public:
  explicit TTemporaryFolder(const std::string& Prefix);
  TTemporaryFolder(const TTemporaryFolder&) = delete;
  TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
  ~TTemporaryFolder();

  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};
