// What the Win32 window reports to its form, and in which order, as WindowSystem.h writes it
// down: the backend's window under a form that only records, driven by what the system does
// when a user maximizes, sizes, moves or drags it to a screen of another resolution, and by the
// messages the system sends when its settings change. Its features are held to what it does.
// Needs Wine on a display, as the window's other tests do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"
#include "platform/win32/Win32Api.h"
#include "tests/support/Printers.h"

namespace {

// One report, as the form heard it.
struct TReport {
  enum TKind { Screen, Window, Colors, CaptureLost, Closed } Kind;
  TScreenFacts Facts;
  TWindowBounds Bounds;
};

// A form that asks for one placement and records every report, duplicates among them.
class TRecordingForm final : public TWindowForm {
 public:
  explicit TRecordingForm(TWindowPlacement APlacement) : FPlacement(APlacement) {}

  const std::string& Caption() const override { return FCaption; }
  TWindowPlacement Placement() const override {
    // Until the screen is known a form cannot place its window; the system's report of it
    // comes before the window system asks.
    if (!Heard(TReport::Screen)) ++PlacementsBeforeScreen;
    return FPlacement;
  }
  TRect DeviceClient() const override { return {0, 0, 1 << 14, 1 << 14}; }
  void PaintClient(TWindowPainter& Painter, const TRect& Area) override {
    Painter.FillPixels(Area, static_cast<TColor>(0x808080));
  }
  void MousePressed(TMouseButton, TShiftState, double, double) override {}
  void MouseReleased(TMouseButton, TShiftState, double, double) override {}
  void MouseCaptureLost() override { Reports.push_back({TReport::CaptureLost, {}, {}}); }
  void ScreenChanged(const TScreenFacts& Facts) override {
    Reports.push_back({TReport::Screen, Facts, {}});
  }
  void WindowChanged(const TWindowBounds& Bounds) override {
    Reports.push_back({TReport::Window, {}, Bounds});
  }
  void WindowClosed() override { Reports.push_back({TReport::Closed, {}, {}}); }
  void SystemColorsChanged() override { Reports.push_back({TReport::Colors, {}, {}}); }

  bool Heard(TReport::TKind Kind) const {
    for (const TReport& report : Reports)
      if (report.Kind == Kind) return true;
    return false;
  }
  // The reports of one kind since Mark.
  std::vector<TReport> Since(std::size_t Mark, TReport::TKind Kind) const {
    std::vector<TReport> found;
    for (std::size_t i = Mark; i < Reports.size(); ++i)
      if (Reports[i].Kind == Kind) found.push_back(Reports[i]);
    return found;
  }

  std::vector<TReport> Reports;
  mutable int PlacementsBeforeScreen = 0;

 private:
  std::string FCaption = "Recorded";
  TWindowPlacement FPlacement;
};

BOOL CALLBACK TakeRecordedWindow(HWND Window, LPARAM Found) {
  wchar_t caption[16] = {};
  GetWindowTextW(Window, caption, 16);
  if (std::wstring(caption) != L"Recorded") return TRUE;
  *reinterpret_cast<HWND*>(Found) = Window;
  return FALSE;
}

class Win32WindowReports : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY"))
        << "these tests need Wine on a display: run them through scripts/build-windows --test";
    System->Initialize();
    Peer = System->CreatePeer(Form);
    Peer->Show();
    EnumThreadWindows(GetCurrentThreadId(), &TakeRecordedWindow, reinterpret_cast<LPARAM>(&Window));
    ASSERT_NE(Window, nullptr);
  }

  RECT Bounds() const {
    RECT bounds;
    GetWindowRect(Window, &bounds);
    return bounds;
  }
  SIZE Client() const {
    RECT client;
    GetClientRect(Window, &client);
    return {client.right, client.bottom};
  }
  // What the window says of itself now, as the form should have heard it last.
  TWindowBounds Now() const {
    const RECT bounds = Bounds();
    const SIZE client = Client();
    TWindowBounds now;
    now.Position = TPoint{bounds.left, bounds.top};
    now.ClientWidth = client.cx;
    now.ClientHeight = client.cy;
    now.DeviceWidth = client.cx;
    now.DeviceHeight = client.cy;
    now.State = IsIconic(Window)   ? TWindowState::Minimized
                : IsZoomed(Window) ? TWindowState::Maximized
                                   : TWindowState::Normal;
    return now;
  }
  // Every report of the window since Mark differs from the one before it, and the last is the
  // window as it is.
  void ExpectEachChangeOnceEndingNow(std::size_t Mark, const char* When) {
    const std::vector<TReport> reports = Form.Since(Mark, TReport::Window);
    ASSERT_FALSE(reports.empty()) << When;
    for (std::size_t i = 1; i < reports.size(); ++i)
      EXPECT_NE(reports[i].Bounds, reports[i - 1].Bounds) << When << ": report " << i;
    EXPECT_EQ(reports.back().Bounds, Now()) << When;
  }
  void DispatchWaiting() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  std::unique_ptr<TWindowSystem> System = CreateWindowSystem();
  TRecordingForm Form{{TRect::FromBounds(100, 80, 500, 400), 0, 0, true}};
  std::unique_ptr<TFormPeer> Peer;
  HWND Window = nullptr;
};

// While the window is made: the screen first, then the placement is read and applied, then the
// window's bounds.
TEST_F(Win32WindowReports, ShowingTellsTheScreenBeforeTheWindow) {
  ASSERT_GE(Form.Reports.size(), 2u);
  EXPECT_EQ(Form.Reports.front().Kind, TReport::Screen);
  EXPECT_EQ(Form.PlacementsBeforeScreen, 1) << "only CreateWindowEx asks before the screen";
  EXPECT_EQ(Form.Reports.front().Facts.Ratio, 1);
  ASSERT_TRUE(Form.Reports.front().Facts.WorkArea);
  EXPECT_FALSE(Form.Reports.front().Facts.WorkArea->IsEmpty());
  const TRect frame = Form.Reports.front().Facts.Frame;
  const RECT bounds = Bounds();
  const SIZE client = Client();
  EXPECT_EQ(frame.Left + frame.Right, bounds.right - bounds.left - client.cx);
  EXPECT_EQ(frame.Top + frame.Bottom, bounds.bottom - bounds.top - client.cy);
  EXPECT_EQ(bounds.left, 100);
  EXPECT_EQ(bounds.top, 80);
  ExpectEachChangeOnceEndingNow(0, "shown");
}

// One move and resize at once is one report, with the place and the size.
TEST_F(Win32WindowReports, AMoveAndAResizeAtOnceAreOneReport) {
  const std::size_t mark = Form.Reports.size();
  SetWindowPos(Window, nullptr, 150, 90, 620, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  const std::vector<TReport> reports = Form.Since(mark, TReport::Window);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Bounds.Position, (TPoint{150, 90}));
  EXPECT_EQ(reports[0].Bounds, Now());
  EXPECT_TRUE(Form.Since(mark, TReport::Screen).empty());
}

// Maximize, minimize and restore, as the caption's buttons and the system menu ask for them:
// each state reported with the bounds it brings.
TEST_F(Win32WindowReports, MaximizeMinimizeAndRestoreReportTheirState) {
  const TWindowBounds before = Now();
  struct Step {
    const char* Name;
    WPARAM Command;
    TWindowState State;
  };
  for (const Step& step : {Step{"maximized", SC_MAXIMIZE, TWindowState::Maximized},
                           Step{"restored", SC_RESTORE, TWindowState::Normal},
                           Step{"minimized", SC_MINIMIZE, TWindowState::Minimized},
                           Step{"restored again", SC_RESTORE, TWindowState::Normal}}) {
    const std::size_t mark = Form.Reports.size();
    SendMessageW(Window, WM_SYSCOMMAND, step.Command, 0);
    DispatchWaiting();
    ExpectEachChangeOnceEndingNow(mark, step.Name);
    EXPECT_EQ(Form.Reports.back().Kind == TReport::Window ? Form.Reports.back().Bounds.State
                                                          : Now().State,
              step.State)
        << step.Name;
    EXPECT_EQ(Now().State, step.State) << step.Name;
  }
  EXPECT_EQ(Now(), before);
  // ShowWindow, as a program or the task bar asks.
  const std::size_t mark = Form.Reports.size();
  ShowWindow(Window, SW_MAXIMIZE);
  ExpectEachChangeOnceEndingNow(mark, "ShowWindow");
  EXPECT_EQ(Form.Since(mark, TReport::Window).back().Bounds.State, TWindowState::Maximized);
  ShowWindow(Window, SW_RESTORE);
  EXPECT_EQ(Form.Reports.back().Bounds, before);
}

// A drag to a screen of another resolution: the screen's new facts first, then the window at
// the rectangle the system suggested, which the window takes without the form asking for it.
// Nothing of the new size is told before the screen is.
TEST_F(Win32WindowReports, ANewResolutionTellsTheScreenBeforeTheSize) {
  for (const UINT dpi : {192u, 96u, 144u}) {
    const std::size_t mark = Form.Reports.size();
    RECT suggested = {60, 50, 60 + static_cast<LONG>(400 * dpi / 96),
                      50 + static_cast<LONG>(320 * dpi / 96)};
    SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_GT(Form.Reports.size(), mark) << dpi;
    EXPECT_EQ(Form.Reports[mark].Kind, TReport::Screen) << dpi;
    EXPECT_EQ(Form.Reports[mark].Facts.Ratio, dpi / 96.0);
    const RECT bounds = Bounds();
    EXPECT_EQ(bounds.left, suggested.left) << dpi;
    EXPECT_EQ(bounds.top, suggested.top) << dpi;
    EXPECT_EQ(bounds.right, suggested.right) << dpi;
    EXPECT_EQ(bounds.bottom, suggested.bottom) << dpi;
    ExpectEachChangeOnceEndingNow(mark, "the new screen");
    // The report of the screen comes once, and the window is told once it is there.
    EXPECT_EQ(Form.Since(mark, TReport::Screen).size(), 1u) << dpi;
    EXPECT_EQ(Form.Since(mark, TReport::Window).size(), 1u) << dpi;
  }
  // The system's later word on its settings keeps the resolution the window was moved to.
  const std::size_t mark = Form.Reports.size();
  SendMessageW(Window, WM_DISPLAYCHANGE, 32, MAKELPARAM(2048, 1536));
  ASSERT_EQ(Form.Since(mark, TReport::Screen).size(), 1u);
  EXPECT_EQ(Form.Since(mark, TReport::Screen)[0].Facts.Ratio, 1.5);
}

// What a message from outside gives is checked where it enters: a resolution of 0 is none and
// keeps the one before, and a missing rectangle or one turned inside out moves nothing.
TEST_F(Win32WindowReports, AChangeOfScreenWithoutAUsableRectangleMovesNothing) {
  const TWindowBounds before = Now();
  const std::size_t mark = Form.Reports.size();
  SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(0, 0), 0);
  RECT inverted = {500, 400, 100, 80};
  SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&inverted));
  RECT flat = {100, 80, 500, 80};
  SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&flat));
  const std::vector<TReport> screens = Form.Since(mark, TReport::Screen);
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0].Facts.Ratio, 1);
  EXPECT_EQ(screens[1].Facts.Ratio, 1.25);
  EXPECT_EQ(screens[2].Facts.Ratio, 1.5);
  EXPECT_EQ(Now(), before);
}

// The system tells a window of a new work area, of other settings and of a new display mode:
// each reaches the form as a report of the screen, with the work area its monitor has then. The
// messages are sent here as Windows sends them: Wine 8 keeps a work area set with
// SPI_SETWORKAREA for SPI_GETWORKAREA alone, its monitors keeping the screen's, and tells no
// window of it, even asked to (SPIF_SENDCHANGE). (Setting one here would also reach the other
// tests that share this process's Wine server.)
TEST_F(Win32WindowReports, ChangesOfTheSettingsAndTheDisplayTellTheScreen) {
  struct Step {
    const char* Name;
    std::function<void()> Change;
  };
  for (const Step& step : {
           Step{"a new work area",
                [&] { SendMessageW(Window, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0); }},
           Step{"the frame's metrics",
                [&] { SendMessageW(Window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0); }},
           Step{"the display",
                [&] { SendMessageW(Window, WM_DISPLAYCHANGE, 32, MAKELPARAM(2048, 1536)); }},
       }) {
    const std::size_t mark = Form.Reports.size();
    step.Change();
    DispatchWaiting();
    const std::vector<TReport> screens = Form.Since(mark, TReport::Screen);
    ASSERT_EQ(screens.size(), 1u) << step.Name;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    EXPECT_EQ(screens[0].Facts.WorkArea, (TRect{work.left, work.top, work.right, work.bottom}))
        << step.Name;
  }
}

// Each feature the window system claims, held to what the window does.
TEST_F(Win32WindowReports, TheFeaturesAreWhatTheWindowDoes) {
  const TWindowSystemFeatures features = System->Features();
  // Device units: the client size is told in the window's own pixels, whole.
  EXPECT_EQ(features.Units, TWindowUnits::Device);
  EXPECT_FALSE(features.FinePositions);
  const TWindowBounds now = Form.Reports.back().Bounds;
  EXPECT_EQ(now.ClientWidth, Client().cx);
  EXPECT_EQ(now.DeviceWidth, Client().cx);
  // It places and sizes: the window went where the form asked.
  EXPECT_TRUE(features.Places);
  EXPECT_TRUE(features.Sizes);
  EXPECT_EQ(Bounds().left, 100);
  EXPECT_EQ(Bounds().right - Bounds().left, 500);
  // It tells its state.
  EXPECT_TRUE(features.ReportsState);
  ShowWindow(Window, SW_MAXIMIZE);
  EXPECT_EQ(Form.Reports.back().Bounds.State, TWindowState::Maximized);
  ShowWindow(Window, SW_RESTORE);
  // It follows a new ratio itself: the form asked for nothing, and the window has the size that
  // keeps its logical size.
  EXPECT_TRUE(features.FollowsRatio);
  RECT suggested = {100, 80, 900, 720};
  SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(Bounds().right - Bounds().left, 800);
  // It tells of a capture another window takes, and of new system colours.
  EXPECT_TRUE(features.ReportsCaptureLoss);
  Peer->SetCapture();
  const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 10, 10, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  SetCapture(other);
  ReleaseCapture();
  DestroyWindow(other);
  EXPECT_TRUE(Form.Heard(TReport::CaptureLost));
  EXPECT_TRUE(features.ReportsColorChanges);
  SendMessageW(Window, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_TRUE(Form.Heard(TReport::Colors));
  // The user closes it.
  EXPECT_TRUE(features.Closes);
  SendMessageW(Window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(Window));
  EXPECT_EQ(Form.Reports.back().Kind, TReport::Closed);
  // A picture's words reach the screen as 0x00RRGGBB: the painter's own test shows that, in the
  // form's window (Win32FormWindowTest).
  EXPECT_EQ(features.Order, TPixelOrder::Bgra);
}

}  // namespace
