#pragma once

#include <optional>

#include "platform/WindowSystem.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Translate.h"

// What the windows of one window system share: the program's instance and their class.
struct TWin32Class {
  HINSTANCE Instance = nullptr;
  ATOM Atom = 0;
};

// The top-level window of one form, in device pixels. It goes where the form places it, shows
// the pixels the form composed, and reports to the form its presses and releases, the
// capture's loss, its client size, its screen's ratio and work area, its frame, and its end.
class TWin32FormWindow final : public TFormPeer {
 public:
  TWin32FormWindow(const TWin32Class& AClass, TWindowForm& AForm) : FClass(AClass), FForm(AForm) {}
  ~TWin32FormWindow() override;
  TWin32FormWindow(const TWin32FormWindow&) = delete;
  TWin32FormWindow& operator=(const TWin32FormWindow&) = delete;

  void Show() override;
  void ApplyBounds() override;
  void ApplySettings() override;
  void Invalidate(const TRect& Area) override;
  void SetCapture() override;
  void ReleaseCapture() override;

  // The window class's procedure: finds the window's object and hands the message to it.
  static LRESULT CALLBACK WindowProc(HWND Handle, UINT Message, WPARAM WParam, LPARAM LParam);

 private:
  void Create();
  LRESULT Dispatch(UINT Message, WPARAM WParam, LPARAM LParam);
  void Mouse(const TMouseMessage& Message);
  void Repaint();
  void ReportScreen();
  void ReportWindow();
  void DpiChanged(UINT Dpi, const RECT* Suggested);

  const TWin32Class& FClass;
  TWindowForm& FForm;
  HWND FWindow = nullptr;
  // The resolution of the screen the window is on, as the system last told it: when it made the
  // window, then with each move to a screen of another resolution.
  UINT FDpi = USER_DEFAULT_SCREEN_DPI;
  // What the form last heard of the window's bounds.
  std::optional<TWindowBounds> FReported;
  // While the window moves to a screen of another resolution its new size is told after the
  // screen, once it is there.
  bool FMovingScreens = false;
};
