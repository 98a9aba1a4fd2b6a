#pragma once

#include <exception>

#include "platform/WindowSystem.h"
#include "platform/win32/Win32Api.h"

class TForm;

// What the windows of one window system share: their window class, the form whose window ends
// the message loop when it goes, and a failure raised inside a message, which cannot travel
// through the system's code and is thrown again once the loop has stopped.
struct TWin32Shared {
  HINSTANCE Instance = nullptr;
  ATOM WindowClass = 0;
  const TForm* MainForm = nullptr;
  std::exception_ptr Failure;
};

// The top-level window of one form: paints the form's face and its images, and passes every
// press and release on to the form, which decides which control it belongs to.
class TWin32FormWindow final : public TFormPeer {
 public:
  TWin32FormWindow(TWin32Shared& AShared, TForm& AForm);
  ~TWin32FormWindow() override;
  TWin32FormWindow(const TWin32FormWindow&) = delete;
  TWin32FormWindow& operator=(const TWin32FormWindow&) = delete;

  void Show() override;
  void SettingsChanged() override;
  void Invalidate(const TControl& Control) override;

  TForm& Form() const { return FForm; }

  // The window class's procedure: finds the window's object and hands the message to it.
  static LRESULT CALLBACK WindowProc(HWND Handle, UINT Message, WPARAM WParam, LPARAM LParam);

 private:
  void Create();
  LRESULT Dispatch(UINT Message, WPARAM WParam, LPARAM LParam);
  void Paint();
  void PaintClient(HDC Target, const RECT& Area);
  void Press(UINT Message, WPARAM Keys, LPARAM Position);
  void Release(UINT Message, WPARAM Keys, LPARAM Position);
  void DpiChanged(UINT NewDpi, const RECT& Suggested);
  void PlaceWindow();
  RECT DeviceRect(int Left, int Top, int Width, int Height) const;
  void DropBackBuffer();

  TWin32Shared& Shared;
  TForm& FForm;
  HWND Window = nullptr;
  UINT Dpi = USER_DEFAULT_SCREEN_DPI;
  // The bounds last given to the window, so that a change of another setting does not move a
  // window the user or the system has moved since.
  RECT Placed = {};
  // The off-screen picture of the client area for double buffering, kept between repaints.
  HDC BackDC = nullptr;
  HBITMAP BackBitmap = nullptr;
  HGDIOBJ BackPrevious = nullptr;
  SIZE BackSize = {};
};
