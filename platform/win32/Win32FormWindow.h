#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "platform/WindowSystem.h"
#include "platform/win32/Win32Api.h"

// What the windows of one window system share: their window class, the form whose window ends
// the message loop when it goes, and a failure raised inside a message, which cannot travel
// through the system's code and is thrown again once the loop has stopped.
struct TWin32Shared {
  HINSTANCE Instance = nullptr;
  ATOM WindowClass = 0;
  const TWindowForm* MainForm = nullptr;
  std::exception_ptr Failure;
};

// The top-level window of one form: shows what the form paints, applies its settings, and
// reports presses, releases, the capture's loss, its size and its resolution to it.
class TWin32FormWindow final : public TFormPeer {
 public:
  TWin32FormWindow(TWin32Shared& AShared, TWindowForm& AForm);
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
  void Paint();
  void Press(UINT Message, WPARAM Keys, LPARAM Position);
  void Release(UINT Message, WPARAM Keys, LPARAM Position);
  void ReportClientSize();
  void DpiChanged(UINT NewDpi, const RECT& Suggested);
  void PlaceWindow();
  RECT DeviceRect(const TRect& Logical) const;

  TWin32Shared& FShared;
  TWindowForm& FForm;
  HWND FWindow = nullptr;
  UINT FDpi = USER_DEFAULT_SCREEN_DPI;
  std::vector<std::uint32_t> FScaled;
};
