#pragma once

#include <memory>
#include <string>

#include "harness/Process.h"

class TXClient;

// An openbox of its own on the given display, as the distribution configures it, with a private
// home folder so that nothing of the caller's desktop changes it. The constructor returns once
// it manages the screen; the destructor stops it by its process id.
class TOpenbox {
 public:
  TOpenbox(const std::string& DisplayName, TXClient& Client);
  const std::string& Name() const { return FName; }

 private:
  TScratchFolder FHome{"openbox"};
  std::unique_ptr<TProcess> FProcess;
  std::string FName;
};
