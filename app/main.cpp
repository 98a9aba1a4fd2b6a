#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/Unit1.h"
#include "platform/Forms.h"
#include "platform/qt/QtWindowSystem.h"

int main() {
  try {
    Application->SetWindowSystem(CreateQtWindowSystem());
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return Application->ExitCode();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rasterline: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
