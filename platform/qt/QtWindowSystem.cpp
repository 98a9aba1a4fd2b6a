#include "platform/qt/QtWindowSystem.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Graphics.h"
#include "platform/WindowSystem.h"
#include "platform/qt/QtFormWindow.h"
#include "platform/qt/QtTranslate.h"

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
  const std::string x11 = Environment("DISPLAY"), wayland = Environment("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) return "no display is set (DISPLAY and WAYLAND_DISPLAY)";
  std::string description;
  if (!x11.empty()) description = "DISPLAY " + x11;
  if (!wayland.empty())
    description += (description.empty() ? "" : ", ") + ("WAYLAND_DISPLAY " + wayland);
  return description;
}

// While the application object connects to the display Qt's messages are held back; a fatal
// one, which Qt would follow with an abort, becomes one line and a plain failure instead.
std::vector<std::pair<QtMsgType, QString>>* HeldMessages = nullptr;

void StartupMessageHandler(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtFatalMsg) {
    std::fprintf(stderr, "rasterline: cannot open a window: the display does not answer (%s)\n",
                 DisplayDescription().c_str());
    std::fflush(stderr);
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
[[noreturn]] void EndProcessNow(int ExitCode) {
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
    SetSystemColorResolver(nullptr);
    // The forms' windows are gone by now; the application object would go next. A build with
    // RASTERLINE_WAYLAND_QUICK_EXIT off tears down in full, for counting the hangs it has.
#ifndef RASTERLINE_WAYLAND_FULL_TEARDOWN
    if (FOwnedApplication && FLoopEnded && QGuiApplication::platformName().startsWith("wayland"))
      EndProcessNow(FExitCode);
#endif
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
    SetSystemColorResolver(&QtSystemColor);
  }

  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    return std::make_unique<TQtFormWindow>(Form);
  }

  int Run(TWindowForm&) override {
    FExitCode = QApplication::exec();
    FLoopEnded = true;
    return FExitCode;
  }

 private:
  // The program takes no arguments; Qt is given its name alone.
  static inline char ProgramName[] = "rasterline";
  static inline char* Arguments[] = {ProgramName, nullptr};
  static inline int ArgumentCount = 1;
  std::unique_ptr<QApplication> FOwnedApplication;
  bool FLoopEnded = false;
  int FExitCode = 0;
};

}  // namespace

std::unique_ptr<TWindowSystem> CreateQtWindowSystem() {
  return std::make_unique<TQtWindowSystem>();
}
