#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/Unit1.h"
#include "platform/Forms.h"
#if defined(RASTERLINE_BACKEND_WIN32)
#include "platform/win32/Win32WindowSystem.h"
#elif defined(RASTERLINE_BACKEND_WEB)
#include "platform/web/WebWindowSystem.h"
#else
#include "platform/qt/QtWindowSystem.h"
#endif

namespace {

// The window system is chosen when the program is built; nothing else here knows which.
std::unique_ptr<TWindowSystem> CreateWindowSystem() {
#if defined(RASTERLINE_BACKEND_WIN32)
  return CreateWin32WindowSystem();
#elif defined(RASTERLINE_BACKEND_WEB)
  return CreateWebWindowSystem();
#else
  return CreateQtWindowSystem();
#endif
}

}  // namespace

int main() {
  try {
    Application->SetTitle("rasterline");
    Application->SetWindowSystem(CreateWindowSystem());
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return Application->ExitCode();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rasterline: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
