#include "harness/x11/XClient.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <stdexcept>
#include <thread>

namespace {

// The values of a 32-bit property of the given type; Xlib hands each one over as a long.
std::vector<unsigned long> Property32(Display* D, Window W, const char* Name, Atom Type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(D, W, XInternAtom(D, Name, False), 0, 1L << 24, False, Type, &actualType,
                         &format, &count, &after, &data) == Success &&
      actualType == Type && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

bool HasProperty(Display* D, Window W, const char* Name) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool has =
      XGetWindowProperty(D, W, XInternAtom(D, Name, False), 0, 0, False, AnyPropertyType,
                         &actualType, &format, &count, &after, &data) == Success &&
      actualType != None;
  if (data) XFree(data);
  return has;
}

std::string Utf8Property(Display* D, Window W, const char* Name) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(D, W, XInternAtom(D, Name, False), 0, 1L << 16, False,
                         XInternAtom(D, "UTF8_STRING", False), &actualType, &format, &count, &after,
                         &data) == Success &&
      format == 8 && data)
    text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return text;
}

// Windows come and go while the harness looks at them: a window a program made and destroyed
// again between a listing of the screen's windows and the question about one of them is no
// error of the test's. The call about it then fails and the window counts as gone; any other
// error still ends the test as Xlib's own handler would.
XErrorHandler OtherErrors = nullptr;

int IgnoreVanishedWindows(Display* D, XErrorEvent* Error) {
  if (Error->error_code == BadWindow || Error->error_code == BadDrawable) return 0;
  return OtherErrors ? OtherErrors(D, Error) : 0;
}

}  // namespace

TXClient::TXClient(const std::string& DisplayName) : FDisplay(XOpenDisplay(DisplayName.c_str())) {
  if (!FDisplay) throw std::runtime_error("cannot open display " + DisplayName);
  static const bool handlerSet = [] {
    OtherErrors = XSetErrorHandler(&IgnoreVanishedWindows);
    return true;
  }();
  (void)handlerSet;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(FDisplay, &event, &error, &major, &minor))
    throw std::runtime_error("the X server has no XTest extension");
}

TXClient::~TXClient() { XCloseDisplay(FDisplay); }

std::string TXClient::Title(Window W) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(FDisplay, W, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

std::optional<Window> TXClient::WaitForWindow(const std::string& Title,
                                              std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  do {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(FDisplay, DefaultRootWindow(FDisplay), &root, &parent, &children, &count)) {
      std::optional<Window> found;
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(FDisplay, children[i], &attributes) &&
            attributes.map_state == IsViewable && this->Title(children[i]) == Title)
          found = children[i];
      }
      if (children) XFree(children);
      if (found) return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

TScreenRect TXClient::Geometry(Window W) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(FDisplay, W, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(FDisplay, W, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

void TXClient::Resize(Window W, int Width, int Height) {
  XResizeWindow(FDisplay, W, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  Sync();
}

void TXClient::Move(Window W, int X, int Y) {
  XMoveWindow(FDisplay, W, X, Y);
  Sync();
}

void TXClient::Unmap(Window W) {
  XUnmapWindow(FDisplay, W);
  Sync();
}

void TXClient::Map(Window W) {
  XMapWindow(FDisplay, W);
  Sync();
}

void TXClient::Close(Window W) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = W;
  event.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(FDisplay, W, False, NoEventMask, &event);
  Sync();
}

std::optional<std::string> TXClient::WaitForWindowManager(std::chrono::milliseconds Timeout) {
  const Window root = DefaultRootWindow(FDisplay);
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  do {
    const std::vector<unsigned long> check =
        Property32(FDisplay, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // A manager may name its supporting window before it takes the windows mapped after that
    // (openbox does); the client list comes last, once it manages them.
    if (check.size() == 1 &&
        Property32(FDisplay, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check &&
        HasProperty(FDisplay, root, "_NET_CLIENT_LIST"))
      return Utf8Property(FDisplay, check[0], "_NET_WM_NAME");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::optional<Window> TXClient::WaitForManagedWindow(const std::string& Title,
                                                     std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  do {
    for (const unsigned long client :
         Property32(FDisplay, DefaultRootWindow(FDisplay), "_NET_CLIENT_LIST", XA_WINDOW))
      if (this->Title(client) == Title && FrameExtents(client)) return client;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::optional<TFrameExtents> TXClient::FrameExtents(Window W) {
  const std::vector<unsigned long> extents =
      Property32(FDisplay, W, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (extents.size() != 4) return std::nullopt;
  return TFrameExtents{static_cast<int>(extents[0]), static_cast<int>(extents[1]),
                       static_cast<int>(extents[2]), static_cast<int>(extents[3])};
}

TScreenRect TXClient::FramedGeometry(Window W) {
  const TScreenRect client = Geometry(W);
  const TFrameExtents frame = FrameExtents(W).value_or(TFrameExtents{});
  return {client.X - frame.Left, client.Y - frame.Top, client.Width + frame.Left + frame.Right,
          client.Height + frame.Top + frame.Bottom};
}

void TXClient::MoveResize(Window W, long Flags, long X, long Y, long Width, long Height) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = W;
  event.xclient.message_type = XInternAtom(FDisplay, "_NET_MOVERESIZE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = Flags;
  event.xclient.data.l[1] = X;
  event.xclient.data.l[2] = Y;
  event.xclient.data.l[3] = Width;
  event.xclient.data.l[4] = Height;
  XSendEvent(FDisplay, DefaultRootWindow(FDisplay), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  Sync();
}

// The window's own gravity, width and height given, position not: the request comes from a
// tool, as a pager's or a script's would. (Given north-west gravity and no position, openbox
// moves the frame to where the client area was.)
void TXClient::RequestSize(Window W, int Width, int Height) {
  MoveResize(W, (1L << 10) | (1L << 11) | (2L << 12), 0, 0, Width, Height);
}

// North-west gravity, x and y given, from a tool.
void TXClient::RequestPlace(Window W, int X, int Y) {
  MoveResize(W, 1L | (1L << 8) | (1L << 9) | (2L << 12), X, Y, 0, 0);
}

void TXClient::ChangeState(Window W, bool Add, const char* First, const char* Second) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = W;
  event.xclient.message_type = XInternAtom(FDisplay, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = Add ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(FDisplay, First, False));
  event.xclient.data.l[2] = static_cast<long>(Second ? XInternAtom(FDisplay, Second, False) : 0);
  // From a tool, as wmctrl says it is.
  event.xclient.data.l[3] = 2;
  XSendEvent(FDisplay, DefaultRootWindow(FDisplay), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  Sync();
}

std::vector<std::string> TXClient::States(Window W) {
  std::vector<std::string> names;
  for (const unsigned long atom : Property32(FDisplay, W, "_NET_WM_STATE", XA_ATOM)) {
    char* name = XGetAtomName(FDisplay, static_cast<Atom>(atom));
    if (name) names.emplace_back(name);
    if (name) XFree(name);
  }
  return names;
}

void TXClient::SetMonitors(const std::vector<TMonitor>& Monitors) {
  const Window root = DefaultRootWindow(FDisplay);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(FDisplay, &event, &error) || !XRRQueryVersion(FDisplay, &major, &minor) ||
      major * 100 + minor < 105)
    throw std::runtime_error("the X server has no RandR 1.5, which has monitors");
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(FDisplay, root);
  if (!resources || resources->noutput < 1) {
    if (resources) XRRFreeScreenResources(resources);
    throw std::runtime_error("the X server's screen has no RandR output");
  }
  const RROutput output = resources->outputs[0];
  XRRFreeScreenResources(resources);
  bool first = true;
  for (const TMonitor& monitor : Monitors) {
    XRRMonitorInfo* info = XRRAllocateMonitor(FDisplay, first ? 1 : 0);
    info->name = XInternAtom(FDisplay, monitor.Name.c_str(), False);
    info->primary = first;
    info->automatic = False;
    info->x = monitor.Area.X;
    info->y = monitor.Area.Y;
    info->width = monitor.Area.Width;
    info->height = monitor.Area.Height;
    // As at 96 pixels an inch: the size only names the monitor's density, which Qt takes from
    // its own factors here.
    info->mwidth = monitor.Area.Width * 254 / 960;
    info->mheight = monitor.Area.Height * 254 / 960;
    if (first) info->outputs[0] = output;
    XRRSetMonitor(FDisplay, root, info);
    XRRFreeMonitors(info);
    first = false;
  }
  Sync();
  int count = 0;
  XRRMonitorInfo* set = XRRGetMonitors(FDisplay, root, False, &count);
  if (set) XRRFreeMonitors(set);
  if (count != static_cast<int>(Monitors.size()))
    throw std::runtime_error("the X server has " + std::to_string(count) + " monitors, not " +
                             std::to_string(Monitors.size()));
}

std::vector<TIcon> TXClient::Icons(Window W) {
  const std::vector<unsigned long> data = Property32(FDisplay, W, "_NET_WM_ICON", XA_CARDINAL);
  std::vector<TIcon> icons;
  std::size_t at = 0;
  while (at + 2 <= data.size()) {
    TIcon icon{static_cast<int>(data[at]), static_cast<int>(data[at + 1]), {}};
    const std::size_t count = std::size_t{data[at]} * std::size_t{data[at + 1]};
    at += 2;
    if (count > data.size() - at) break;
    for (std::size_t i = 0; i < count; ++i)
      icon.Pixels.push_back(static_cast<std::uint32_t>(data[at + i] & 0xFFFFFFFFu));
    at += count;
    icons.push_back(std::move(icon));
  }
  return icons;
}

std::pair<std::string, std::string> TXClient::Class(Window W) {
  XClassHint hint{};
  std::pair<std::string, std::string> names;
  if (XGetClassHint(FDisplay, W, &hint)) {
    if (hint.res_name) names.first = hint.res_name;
    if (hint.res_class) names.second = hint.res_class;
  }
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return names;
}

void TXClient::SetResources(const std::string& Resources) {
  XChangeProperty(FDisplay, DefaultRootWindow(FDisplay), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(Resources.data()),
                  static_cast<int>(Resources.size()));
  Sync();
}

TRgbImage TXClient::Grab(const TScreenRect& Area) {
  XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), Area.X, Area.Y,
                            static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                            AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("XGetImage failed");
  TRgbImage shot{Area.Width, Area.Height, {}};
  shot.Pixels.reserve(static_cast<std::size_t>(Area.Width) * static_cast<std::size_t>(Area.Height));
  for (int y = 0; y < Area.Height; ++y)
    for (int x = 0; x < Area.Width; ++x)
      shot.Pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
  XDestroyImage(image);
  return shot;
}

void TXClient::MoveTo(int X, int Y) { XTestFakeMotionEvent(FDisplay, -1, X, Y, CurrentTime); }

void TXClient::Button(unsigned X11Button, bool Down) {
  XTestFakeButtonEvent(FDisplay, X11Button, Down, CurrentTime);
}

void TXClient::Key(const char* KeySymName, bool Down) {
  const KeyCode code = XKeysymToKeycode(FDisplay, XStringToKeysym(KeySymName));
  XTestFakeKeyEvent(FDisplay, code, Down, CurrentTime);
}

void TXClient::Sync() { XSync(FDisplay, False); }
