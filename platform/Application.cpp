#include "platform/Application.h"

#include <stdexcept>

#include "platform/FormReader.h"

namespace {
TApplication TheApplication;
}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() { Finish(); }

void TApplication::Finish() {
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
  FExitCode = FWindowSystem->Run(*FMainForm);
  // The window system is taken down now, while the libraries under it are still whole, not
  // when static objects are destroyed after main returns.
  Finish();
}

void TApplication::Load(TForm& Form) {
  const TFormResource resource = Form.Resource();
  if (!resource.Text.empty()) ReadForm(resource.Text, resource.Name, Form);
  Form.DoCreate();
}
