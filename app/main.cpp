#include <cstdlib>
#include <exception>

#include "app/Unit1.h"
#include "platform/Forms.h"

int main() {
  Application->SetTitle("rasterline");
  try {
    Application->SetWindowSystem(CreateWindowSystem());
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (...) {
    Application->HandleException(std::current_exception());
  }
  // The forms and the window system go while the libraries under them are whole.
  Application->Finish();
  return Application->ExitCode();
}
