#pragma once

// The application object: it makes the forms from their descriptions, owns them, and runs the
// window system's loop until the main form's window closes.

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Classes.h"
#include "platform/Form.h"
#include "platform/WindowSystem.h"

// The program's application object: makes the forms, owns them, and runs the message loop.
class TApplication : public TComponent, public TFormOwner {
 public:
  TApplication();
  ~TApplication() override;

  std::string_view ClassName() const override { return "TApplication"; }

  void SetWindowSystem(std::unique_ptr<TWindowSystem> AWindowSystem);
  TWindowSystem* WindowSystem() const override { return FWindowSystem.get(); }

  // Connects the window system, if one is set, to the display.
  void Initialize();

  // Makes a form of class TFormClass, stores it in Reference before loading its description
  // and running its OnCreate, and makes the first form created the main form. When loading
  // fails the form is gone, Reference is null and the error is passed on.
  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    static_assert(std::is_base_of_v<TForm, TFormClass>);
    auto owned = std::make_unique<TFormClass>(this);
    TFormClass* form = owned.get();
    Reference = form;
    AddForm(std::move(owned));
    try {
      Load(*form);
    } catch (...) {
      RemoveForm(*form);
      Reference = nullptr;
      throw;
    }
  }

  TForm* MainForm() const { return FMainForm; }
  // Shows the main form and processes messages until its window is closed, or until handling
  // what a window reported fails; where the window system's host runs the loop, returns once
  // the form is shown, and the loop goes on after main.
  void Run();
  // 0 once the main form's window was closed; EXIT_FAILURE once handling failed.
  int ExitCode() const { return FExitCode; }

  // The program's name, which begins each message it prints.
  const std::string& Title() const { return FTitle; }
  void SetTitle(std::string Value) { FTitle = std::move(Value); }

  // The one rule for an exception that leaves what a window reported, or the program's start,
  // on every window system: its message is printed at once, on one line after the program's
  // name, the loop ends and the program's status is a failure. Nothing else is handled after
  // it, so that no event acts on what the failure left half done.
  void HandleException(std::exception_ptr Error) override;
  // Takes the forms and then the window system down, once, unless the window system's host
  // runs the loop on after main. The program does it before main returns; the application
  // object itself is never destroyed, so that nothing of a window system is taken down at the
  // process's end, when the libraries under it may be gone, or when a library ends the process
  // from inside the loop.
  void Finish();
  bool Failed() const override { return FFailed; }
  // The loop ends when the main form's window is closed.
  void FormClosed(TForm& Form) override;

 private:
  void AddForm(std::unique_ptr<TForm> Form);
  // Reads the form's description into it, then runs its OnCreate.
  static void Load(TForm& Form);
  void RemoveForm(TForm& Form);

  std::unique_ptr<TWindowSystem> FWindowSystem;
  TForm* FMainForm = nullptr;
  int FExitCode = 0;
  bool FFailed = false;
  bool FHostRunsLoop = false;
  std::string FTitle;
};

// The application object of the program, which lives as long as the process.
extern TApplication* const Application;
