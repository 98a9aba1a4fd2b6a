#include "platform/Application.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/FormReader.h"

TApplication* const Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() { Finish(); }

void TApplication::Finish() {
  // The forms stay for the events of a loop that goes on after main.
  if (FHostRunsLoop) return;
  // The forms' windows go before the window system that made them.
  while (!Components().empty()) RemoveComponent(*Components().back());
  FMainForm = nullptr;
  FWindowSystem.reset();
}

void TApplication::SetWindowSystem(std::unique_ptr<TWindowSystem> AWindowSystem) {
  FWindowSystem = std::move(AWindowSystem);
}

void TApplication::Initialize() {
  if (FWindowSystem) FWindowSystem->Initialize();
}

void TApplication::AddForm(std::unique_ptr<TForm> Form) {
  TForm& form = static_cast<TForm&>(InsertComponent(std::move(Form)));
  if (!FMainForm) FMainForm = &form;
}

void TApplication::RemoveForm(TForm& Form) {
  if (FMainForm == &Form) FMainForm = nullptr;
  RemoveComponent(Form);
}

void TApplication::Run() {
  if (!FMainForm) return;
  if (!FWindowSystem) throw std::logic_error("TApplication::Run: no window system is set");
  FMainForm->Show();
  const std::optional<int> status = FWindowSystem->Run(*FMainForm);
  if (!status) {
    FHostRunsLoop = true;
    return;
  }
  FExitCode = FFailed ? EXIT_FAILURE : *status;
  // The window system is taken down now, while the libraries under it are still whole, not
  // when static objects are destroyed after main returns.
  Finish();
}

void TApplication::HandleException(std::exception_ptr Error) {
  if (FFailed) return;
  FFailed = true;
  FExitCode = EXIT_FAILURE;
  // Written straight from the exception, allocating nothing: the failure may be that memory is
  // gone.
  const auto say = [&](const char* Message) {
    std::fprintf(stderr, "%s%s%s\n", FTitle.c_str(), FTitle.empty() ? "" : ": ", Message);
  };
  try {
    std::rethrow_exception(Error);
  } catch (const std::bad_alloc&) {
    say("out of memory");
  } catch (const std::exception& error) {
    say(error.what());
  } catch (...) {
    say("an unknown exception");
  }
  std::fflush(stderr);
  if (FWindowSystem) FWindowSystem->EndLoop(EXIT_FAILURE);
}

void TApplication::FormClosed(TForm& Form) {
  if (&Form == FMainForm && FWindowSystem) FWindowSystem->EndLoop(0);
}

void TApplication::Load(TForm& Form) {
  const TFormResource resource = Form.Resource();
  if (!resource.Text.empty()) ReadForm(resource.Text, resource.Name, Form);
  Form.DoCreate();
}
