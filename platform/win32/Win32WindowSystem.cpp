#include "platform/win32/Win32WindowSystem.h"

#include <exception>
#include <memory>
#include <utility>

#include "platform/Graphics.h"
#include "platform/WindowSystem.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32FormWindow.h"
#include "platform/win32/Win32Translate.h"

namespace {

// The program's icon is the executable's icon resource 1, the one the system's shell shows.
constexpr WORD ProgramIcon = 1;

HICON LoadProgramIcon(HINSTANCE Instance, int WidthMetric, int HeightMetric) {
  const int width = GetSystemMetrics(WidthMetric), height = GetSystemMetrics(HeightMetric);
  if (auto* icon = static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(ProgramIcon),
                                                 IMAGE_ICON, width, height, LR_DEFAULTCOLOR)))
    return icon;
  return static_cast<HICON>(
      CopyImage(LoadIconW(nullptr, IDI_APPLICATION), IMAGE_ICON, width, height, 0));
}

class TWin32WindowSystem final : public TWindowSystem {
 public:
  ~TWin32WindowSystem() override {
    SetSystemColorResolver(nullptr);
    if (FShared.WindowClass) UnregisterClassW(MAKEINTATOM(FShared.WindowClass), FShared.Instance);
    if (FIcon) DestroyIcon(FIcon);
    if (FSmallIcon) DestroyIcon(FSmallIcon);
  }

  void Initialize() override {
    if (FShared.WindowClass) return;
    FShared.Instance = GetModuleHandleW(nullptr);
    FIcon = LoadProgramIcon(FShared.Instance, SM_CXICON, SM_CYICON);
    FSmallIcon = LoadProgramIcon(FShared.Instance, SM_CXSMICON, SM_CYSMICON);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    // Double-clicks arrive as messages of their own only for a class that asks for them.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &TWin32FormWindow::WindowProc;
    windowClass.hInstance = FShared.Instance;
    windowClass.hIcon = FIcon;
    windowClass.hIconSm = FSmallIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"rasterline.Form";
    FShared.WindowClass = RegisterClassExW(&windowClass);
    if (!FShared.WindowClass)
      throw EWindowSystemError("cannot open a window: RegisterClassEx failed");
    SetSystemColorResolver(&Win32SystemColor);
  }

  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    if (!FShared.WindowClass) Initialize();
    return std::make_unique<TWin32FormWindow>(FShared, Form);
  }

  int Run(TWindowForm& MainForm) override {
    FShared.MainForm = &MainForm;
    MSG message;
    int status = 0;
    for (;;) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        status = static_cast<int>(message.wParam);
        break;
      }
      if (got == -1) throw EWindowSystemError("the message loop failed: GetMessage returned -1");
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    FShared.MainForm = nullptr;
    if (FShared.Failure) std::rethrow_exception(std::exchange(FShared.Failure, nullptr));
    return status;
  }

 private:
  TWin32Shared FShared;
  HICON FIcon = nullptr;
  HICON FSmallIcon = nullptr;
};

}  // namespace

std::unique_ptr<TWindowSystem> CreateWin32WindowSystem() {
  return std::make_unique<TWin32WindowSystem>();
}
