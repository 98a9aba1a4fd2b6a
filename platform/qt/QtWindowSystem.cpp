// The window system on Qt Widgets, X11 and Wayland. In Qt's logical pixels it reports,
// unrounded, presses and releases, the window's screen (its ratio, available geometry and the
// frame a window manager put around it) and the window's place, client size and state; it places
// the window and shows the form's device pixels as one image and the face as filled rectangles.
#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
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

// The program takes no arguments; Qt is given its name alone, which also begins every line the
// program prints.
char ProgramName[] = "rasterline";
char* Arguments[] = {ProgramName, nullptr};
int ArgumentCount = 1;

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

// The one way out when Qt, or what lies under it, cannot go on: the reason on one line after
// the program's name, and a failure status, at once. Qt would otherwise abort, or call exit()
// with its loop on the stack, where the teardown that exit() starts runs into objects still in
// use. Nothing is torn down, so there is no leak check either: everything is still in use.
[[noreturn]] void Fail(const std::string& Reason) {
  // Qt's threads may come to the same end at once (on Wayland its event thread and the main
  // thread both find the connection broken): the first says it and ends the process, the others
  // wait for that.
  static std::atomic<bool> failing = false;
  if (failing.exchange(true))
    for (;;) pause();
  std::fprintf(stderr, "%s: %s\n", ProgramName, Reason.c_str());
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

// Qt's messages span lines; a reason is one.
std::string OneLine(const QString& Message) { return Message.simplified().toStdString(); }

// Before Qt starts: what it cannot do without, checked here so that a start cut short by it
// says so, and not by the abort, the crash or the wait for ever that follows deep inside Qt or
// GLib when a pipe, a thread's stack or an allocation fails. Measured on X11, Qt needs about 8
// descriptors (the display's connection, the loop's wake-up pipes, plugins and fonts being
// read) and about 105 MiB of address space: some 85 MiB, most of it libraries, and the stacks
// of the two threads it starts, each as large as ulimit -s says. The figures leave room for
// more screens, plugins, threads and larger windows.
constexpr int DescriptorsNeeded = 16;
constexpr rlim_t AddressSpaceBeyondStacks = rlim_t{224} << 20;
constexpr rlim_t ThreadStacks = 4;

// A soft limit lower than Needed is raised towards it, as far as the hard limit lets it.
rlim_t RaisedLimit(int Resource, rlim_t Needed) {
  rlimit limit{};
  if (getrlimit(Resource, &limit) != 0) return RLIM_INFINITY;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < Needed) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? Needed : std::min(limit.rlim_max, Needed);
    setrlimit(Resource, &limit);
    getrlimit(Resource, &limit);
  }
  return limit.rlim_cur;
}

// How many more descriptors may be opened, counted up to Enough.
int FreeDescriptors(int Enough) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  int free = 0;
  for (rlim_t fd = 0; fd < limit.rlim_cur && free < Enough; ++fd)
    if (fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF) ++free;
  return free;
}

void CheckResources() {
  if (const int free = FreeDescriptors(DescriptorsNeeded); free < DescriptorsNeeded) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t raised =
        RaisedLimit(RLIMIT_NOFILE, limit.rlim_cur + rlim_t(DescriptorsNeeded - free));
    if (const int now = FreeDescriptors(DescriptorsNeeded); now < DescriptorsNeeded)
      throw EWindowSystemError("too few file descriptors: " + std::to_string(now) +
                               " more can be opened (ulimit -n " + std::to_string(raised) +
                               "), and the window system needs " +
                               std::to_string(DescriptorsNeeded));
  }
  // A thread's stack is as large as the limit on the main one, or 8 MiB where there is none.
  rlimit stack{};
  getrlimit(RLIMIT_STACK, &stack);
  const rlim_t stackSize = stack.rlim_cur == RLIM_INFINITY ? rlim_t{8} << 20 : stack.rlim_cur;
  const rlim_t needed = AddressSpaceBeyondStacks + ThreadStacks * stackSize;
  for (const auto& [resource, option] : {std::pair{RLIMIT_AS, "-v"}, std::pair{RLIMIT_DATA, "-d"}})
    if (const rlim_t limit = RaisedLimit(resource, needed); limit < needed)
      throw EWindowSystemError("out of memory: the process may have " +
                               std::to_string(limit >> 20) + " MiB (ulimit " + option + " " +
                               std::to_string(limit >> 10) + "), and the window system needs " +
                               std::to_string(needed >> 20) + " MiB with threads' stacks of " +
                               std::to_string(stackSize >> 20) + " MiB (ulimit -s)");
}

// Whether the platform's connection to the display is broken. On X11 the connection itself says
// so; libxcb is loaded wherever the xcb platform is, and asked without linking the program to
// it. Qt 6.4's Wayland client gives no handle on its connection, and ends the process with
// _exit(1) at once after these words, which are then the only sign of it.
bool DisplayLost(const QString& Message) {
  if (!qGuiApp) return false;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    using THasError = int (*)(xcb_connection_t*);
    static const auto hasError =
        reinterpret_cast<THasError>(dlsym(RTLD_DEFAULT, "xcb_connection_has_error"));
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return hasError && x11 && x11->connection() && hasError(x11->connection()) != 0;
  }
  return platform.startsWith(QLatin1String("wayland")) &&
         Message.startsWith(QLatin1String("The Wayland connection "));
}

// Qt's messages, for the program's whole life. While the application object connects to the
// display they are held back: a fatal one, which Qt would follow with an abort, becomes one line
// with Qt's reasons, the warnings before it (which platform plugin was not found, or which
// display did not answer). Once it runs they pass on to Qt's own output; a fatal one, or any
// that comes once the display's connection is broken (Qt then ends the process from inside its
// loop), ends the program through Fail.
struct THeldMessage {
  QtMsgType Type;
  std::string Category;
  QString Text;
};

std::mutex MessageLock;
bool Starting = true;
std::vector<THeldMessage> HeldMessages;
QtMessageHandler QtOutput = nullptr;

[[noreturn]] void FailToStart(const QString& Fatal) {
  std::string reasons;
  bool pluginMissing = false;
  for (const THeldMessage& held : HeldMessages) {
    if (held.Type != QtWarningMsg && held.Type != QtCriticalMsg) continue;
    reasons += (reasons.empty() ? "" : "; ") + OneLine(held.Text);
    pluginMissing = pluginMissing || held.Category == "qt.qpa.plugin";
  }
  // Where a plugin was not there at all, which ones are is the rest of the answer; Qt's fatal
  // message ends with that list.
  const qsizetype available = Fatal.indexOf(QLatin1String("Available platform plugins"));
  if (reasons.empty())
    reasons = OneLine(Fatal);
  else if (pluginMissing && available >= 0)
    reasons += "; " + OneLine(Fatal.mid(available));
  Fail("cannot open a window: " + reasons);
}

void MessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  {
    const std::lock_guard lock(MessageLock);
    if (Starting) {
      if (Type == QtFatalMsg) FailToStart(Message);
      HeldMessages.push_back({Type, Context.category ? Context.category : "", Message});
      return;
    }
  }
  if (Type == QtFatalMsg) Fail(OneLine(Message));
  QtOutput(Type, Context, Message);
  if (DisplayLost(Message)) Fail("lost the connection to the display");
}

// Qt has started: what it held back goes out as Qt would have written it.
void Started() {
  std::vector<THeldMessage> held;
  {
    const std::lock_guard lock(MessageLock);
    Starting = false;
    held.swap(HeldMessages);
  }
  for (const THeldMessage& message : held)
    QtOutput(message.Type,
             QMessageLogContext(nullptr, 0, nullptr,
                                message.Category.empty() ? nullptr : message.Category.c_str()),
             message.Text);
}

// The program's icon, one picture per size, so that no size is scaled from another. Each is
// read as the PNG it is: a reader that guesses the format would load every image plugin to ask.
QIcon ProgramIcon() {
  QIcon icon;
  for (const std::string_view png :
       {WindowIcon16, WindowIcon24, WindowIcon32, WindowIcon48, WindowIcon64, WindowIcon128}) {
    QByteArray bytes = QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    if (const QImage image = reader.read(); !image.isNull())
      icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// The icon is not needed for the first picture: it is made and set once a window has painted.
class TIconAfterFirstPaint final : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !FQueued) {
      FQueued = true;
      Watched->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this, [] { QApplication::setWindowIcon(ProgramIcon()); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool FQueued = false;
};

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
      CheckResources();
      // Much of Qt is built without exceptions, so that a std::bad_alloc thrown inside it would
      // end in std::terminate; memory that runs out anywhere ends the program through Fail.
      std::set_new_handler([] { Fail("out of memory"); });
      QtOutput = qInstallMessageHandler(&MessageHandler);
      FOwnedApplication = std::make_unique<QApplication>(ArgumentCount, Arguments);
      Started();
    }
    // The desktop entry's name: Wayland compositors match the window to the entry by it, and
    // with the entry to its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProgramName));
    // The library alone decides when the loop ends.
    QApplication::setQuitOnLastWindowClosed(false);
  }

  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    auto peer = std::make_unique<TQtFormWindow>(Form);
    if (!FIcon) {
      FIcon = std::make_unique<TIconAfterFirstPaint>();
      peer->installEventFilter(FIcon.get());
    }
    return peer;
  }

  // Qt ignores an exit asked for before its loop runs, as when showing the window failed.
  std::optional<int> Run(TWindowForm&) override {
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
  std::unique_ptr<QApplication> FOwnedApplication;
  std::unique_ptr<TIconAfterFirstPaint> FIcon;
  std::optional<int> FEnded;
};

}  // namespace

std::unique_ptr<TWindowSystem> CreateWindowSystem() { return std::make_unique<TQtWindowSystem>(); }
