#pragma once

#include <memory>
#include <stdexcept>

class TForm;
class TControl;

// The window that shows one form. The form owns it once it is shown.
class TFormPeer {
 public:
  virtual ~TFormPeer() = default;
  virtual void Show() = 0;
  // A setting of the form or one of its controls changed: take the new values.
  virtual void SettingsChanged() = 0;
  // Show the control again on the next repaint.
  virtual void Invalidate(const TControl& Control) = 0;
};

// What lies under the component library: windows, their events and the message loop.
class TWindowSystem {
 public:
  virtual ~TWindowSystem() = default;
  // Connects to the display; throws EWindowSystemError when there is none to use.
  virtual void Initialize() = 0;
  virtual std::unique_ptr<TFormPeer> CreatePeer(TForm& Form) = 0;
  // Processes events until the main form's window is closed; returns the exit status.
  virtual int Run(TForm& MainForm) = 0;
};

class EWindowSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
