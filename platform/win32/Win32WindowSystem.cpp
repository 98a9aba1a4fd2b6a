// The window system on the Win32 API and GDI. It gives each form a top-level window that counts
// in device pixels, and reports to the form the presses, double-clicks and releases of the left,
// right and middle buttons at the messages' signed client positions (whole device pixels, all a
// mouse message carries), the capture's loss, the window's screen (its dpi / 96, its monitor's
// work area and the frame, again whenever the system says its settings or its display changed,
// and on a move to a screen of another resolution), its place, client size and state, the
// system's colours changing, and the window's end. It shows the form's pixels one to one with
// SetDIBitsToDevice and the face with FillRect, and ends its loop with PostQuitMessage. Before
// Windows 10 the system's dpi stands for every screen's.
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32FormWindow.h"
#include "platform/win32/Win32SystemValues.h"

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
    if (FClass.Atom) UnregisterClassW(MAKEINTATOM(FClass.Atom), FClass.Instance);
    if (FIcon) DestroyIcon(FIcon);
    if (FSmallIcon) DestroyIcon(FSmallIcon);
  }

  TWindowSystemFeatures Features() const override {
    TWindowSystemFeatures features;
    // Mouse messages count in whole device pixels.
    features.Units = TWindowUnits::Device;
    features.FinePositions = false;
    // A device-independent bitmap of 32 bits keeps each pixel as 0x00RRGGBB.
    features.Order = TPixelOrder::Bgra;
    // The form's window opens where and as large as the form asks.
    features.Places = true;
    features.Sizes = true;
    // WM_DPICHANGED suggests the rectangle that keeps the window's logical size, and the window
    // takes it.
    features.FollowsRatio = true;
    // WM_CAPTURECHANGED, WM_SYSCOLORCHANGE, IsZoomed and IsIconic, WM_DESTROY.
    features.ReportsCaptureLoss = true;
    features.ReportsColorChanges = true;
    features.ReportsState = true;
    features.Closes = true;
    return features;
  }

  void Initialize() override {
    if (FClass.Atom) return;
    FClass.Instance = GetModuleHandleW(nullptr);
    FIcon = LoadProgramIcon(FClass.Instance, SM_CXICON, SM_CYICON);
    FSmallIcon = LoadProgramIcon(FClass.Instance, SM_CXSMICON, SM_CYSMICON);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    // Double-clicks arrive as messages of their own only for a class that asks for them.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &TWin32FormWindow::WindowProc;
    windowClass.hInstance = FClass.Instance;
    windowClass.hIcon = FIcon;
    windowClass.hIconSm = FSmallIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"rasterline.Form";
    FClass.Atom = RegisterClassExW(&windowClass);
    if (!FClass.Atom) throw EWindowSystemError("cannot open a window: RegisterClassEx failed");
  }

  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    Initialize();
    return std::make_unique<TWin32FormWindow>(FClass, Form);
  }

  // The form ends the loop when the main form's window goes, as on any other window system.
  std::optional<int> Run(TWindowForm&) override {
    MSG message;
    for (;;) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) return static_cast<int>(message.wParam);
      if (got == -1) throw EWindowSystemError("the message loop failed: GetMessage returned -1");
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void EndLoop(int Status) override { PostQuitMessage(Status); }

  TColor SystemColor(TColor Color) const override { return Win32SystemColor(Color); }

 private:
  TWin32Class FClass;
  HICON FIcon = nullptr;
  HICON FSmallIcon = nullptr;
};

}  // namespace

std::unique_ptr<TWindowSystem> CreateWindowSystem() {
  return std::make_unique<TWin32WindowSystem>();
}
