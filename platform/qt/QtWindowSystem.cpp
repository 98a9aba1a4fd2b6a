// The window system on Qt Widgets, X11 and Wayland. In Qt's logical pixels it reports,
// unrounded, presses and releases, the window's screen (its ratio, available geometry and the
// frame a window manager put around it) and the window's place, client size and state; it places
// the window and shows the form's device pixels as one image and the face as filled rectangles.
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WindowSystem.h"
#include "platform/qt/QtFormWindow.h"

#ifdef RASTERLINE_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

extern const std::string_view WindowIcon16, WindowIcon24, WindowIcon32, WindowIcon48, WindowIcon64,
    WindowIcon128;

namespace {

std::string Environment(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

std::string DisplayDescription() {
  std::string description;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const std::string value = Environment(name); !value.empty())
      description += (description.empty() ? "" : ", ") + std::string(name) + " " + value;
  return description.empty() ? "no display is set (DISPLAY and WAYLAND_DISPLAY)" : description;
}

// While the application object connects to the display Qt's messages are held back; a fatal
// one, which Qt would follow with an abort, becomes one line and a plain failure instead.
std::vector<std::pair<QtMsgType, QString>>* HeldMessages = nullptr;

void StartupMessageHandler(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtFatalMsg) {
    std::fprintf(stderr, "rasterline: cannot open a window: the display does not answer (%s)\n",
                 DisplayDescription().c_str());
    std::_Exit(EXIT_FAILURE);
  }
  if (HeldMessages) HeldMessages->emplace_back(Type, Message);
}

// The program's icon, one picture per size, so that no size is scaled from another.
QIcon ProgramIcon() {
  QIcon icon;
  for (const std::string_view png :
       {WindowIcon16, WindowIcon24, WindowIcon32, WindowIcon48, WindowIcon64, WindowIcon128}) {
    QPixmap pixmap;
    if (pixmap.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                            static_cast<uint>(png.size()), "PNG"))
      icon.addPixmap(pixmap);
  }
  return icon;
}

// Ends the process at once, without destroying the application object. On Wayland that
// teardown can hang for ever: Qt 6.4's Wayland event thread (EventThread in
// qwaylanddisplay.cpp) may leave run() with a read prepared for it by the main thread and never
// cancelled, when stop() comes before the thread was scheduled, and ~QWaylandDisplay then waits
// for that thread, which is stuck in wl_display_read_events behind the dangling reader. The
// program keeps nothing that needs saving, so skipping the teardown loses nothing.
[[noreturn, maybe_unused]] void EndProcessNow(int ExitCode) {
  std::fflush(nullptr);
#ifdef RASTERLINE_SANITIZE
  // _Exit skips the exit-time leak check; a leak must still be reported and fail.
  __lsan_do_leak_check();
#endif
  std::_Exit(ExitCode);
}

class TQtWindowSystem final : public TWindowSystem {
 public:
  ~TQtWindowSystem() override {
    // The forms' windows are gone by now; the application object would go next.
#ifdef RASTERLINE_WAYLAND_QUICK_EXIT
    if (FOwnedApplication && FEnded && QGuiApplication::platformName().startsWith("wayland"))
      EndProcessNow(*FEnded);
#endif
  }

  // On Wayland a window has no position of its own. On X11 Qt keeps a window's device pixels
  // when its ratio changes, where its other platforms keep its logical size, and the pointer's
  // positions are whole device pixels. No event tells that another client took the pointer
  // away. The offscreen platform has no user to close a window.
  TWindowSystemFeatures Features() const override {
    const QString platform = QGuiApplication::platformName();
    const bool xcb = platform == "xcb";
    TWindowSystemFeatures features;
    features.Units = TWindowUnits::Logical;
    features.Places = !platform.startsWith("wayland");
    features.FollowsRatio = !xcb;
    features.FinePositions = !xcb;
    features.ReportsCaptureLoss = false;
    features.Closes = platform != "offscreen";
    return features;
  }

  void Initialize() override {
    if (!QApplication::instance()) {
      // A platform named outright is Qt's to open; otherwise there must be a display to try.
      if (Environment("QT_QPA_PLATFORM").empty() && Environment("DISPLAY").empty() &&
          Environment("WAYLAND_DISPLAY").empty())
        throw EWindowSystemError("cannot open a window: " + DisplayDescription());
      std::vector<std::pair<QtMsgType, QString>> held;
      HeldMessages = &held;
      const QtMessageHandler previous = qInstallMessageHandler(&StartupMessageHandler);
      FOwnedApplication = std::make_unique<QApplication>(ArgumentCount, Arguments);
      qInstallMessageHandler(previous);
      HeldMessages = nullptr;
      for (const auto& [type, message] : held)
        qt_message_output(type, QMessageLogContext(), message);
    }
    // The desktop entry's name: Wayland compositors match the window to the entry by it, and
    // with the entry to its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProgramName));
    QApplication::setWindowIcon(ProgramIcon());
    // The library alone decides when the loop ends.
    QApplication::setQuitOnLastWindowClosed(false);
  }

  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    return std::make_unique<TQtFormWindow>(Form);
  }

  // Qt ignores an exit asked for before its loop runs, as when showing the window failed.
  int Run(TWindowForm&) override {
    if (!FEnded) FEnded = QApplication::exec();
    return *FEnded;
  }

  void EndLoop(int Status) override {
    FEnded = Status;
    QApplication::exit(Status);
  }

  TColor SystemColor(TColor Color) const override {
    const QPalette::ColorRole role =
        Color == clWindowText ? QPalette::WindowText : QPalette::Button;
    return static_cast<TColor>(QApplication::palette().color(role).rgb() & 0xFFFFFFu);
  }

 private:
  // The program takes no arguments; Qt is given its name alone.
  static inline char ProgramName[] = "rasterline";
  static inline char* Arguments[] = {ProgramName, nullptr};
  static inline int ArgumentCount = 1;
  std::unique_ptr<QApplication> FOwnedApplication;
  std::optional<int> FEnded;
};

}  // namespace

std::unique_ptr<TWindowSystem> CreateWindowSystem() { return std::make_unique<TQtWindowSystem>(); }
