/*
 * Gives a test its own X server and a client connection to drive and observe a program on it.
 * TXvfb starts the server and learns its display number, which then goes to TXClient and, through
 * IsolatedQtEnvironment, to the program. The input methods only queue XTest requests on the
 * connection, so a caller that needs them carried out must follow them with Sync or another call
 * that waits for the server's reply.
 */
#include "tests/e2e/XSession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

TProcess::TEnvironment IsolatedQtEnvironment(const std::string& DisplayName) {
  return {{"DISPLAY", DisplayName},
          {"QT_QPA_PLATFORM", "xcb"},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"QT_QPA_PLATFORMTHEME", std::nullopt},
          {"QT_STYLE_OVERRIDE", std::nullopt},
          {"XDG_CURRENT_DESKTOP", std::nullopt},
          {"QT_SCALE_FACTOR", std::nullopt},
          {"QT_ENABLE_HIGHDPI_SCALING", std::nullopt},
          {"QT_AUTO_SCREEN_SCALE_FACTOR", std::nullopt},
          {"QT_SCREEN_SCALE_FACTORS", std::nullopt}};
}

TXvfb::TXvfb(int Width, int Height) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) throw std::runtime_error("Xvfb is not installed");
  // -displayfd makes the server choose a free display number and write it to the pipe.
  FServer = std::make_unique<TProcess>(
      std::vector<std::string>{xvfb, "-displayfd", std::to_string(pipeFds[1]), "-nolisten", "tcp",
                               "-screen", "0",
                               std::to_string(Width) + "x" + std::to_string(Height) + "x24"},
      TProcess::TEnvironment{});
  // With this copy closed, a server that exits early ends the pipe and read returns 0. Left open,
  // it would make the loop wait out the whole poll timeout.
  close(pipeFds[1]);
  std::string number;
  pollfd pending{pipeFds[0], POLLIN, 0};
  // The number may arrive in pieces, so reading goes on until the newline; "5\n" becomes display
  // ":5". The ten seconds apply to each wait, not to the whole loop.
  while (number.find('\n') == std::string::npos && poll(&pending, 1, 10000) > 0) {
    char buffer[16];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  if (number.empty() || number.find('\n') == std::string::npos)
    throw std::runtime_error("Xvfb did not start: " + FServer->ErrorOutput());
  number.erase(number.find('\n'));
  FDisplay = ":" + number;
}

TXClient::TXClient(const std::string& DisplayName) : FDisplay(XOpenDisplay(DisplayName.c_str())) {
  if (!FDisplay) throw std::runtime_error("cannot open display " + DisplayName);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(FDisplay, &event, &error, &major, &minor))
    throw std::runtime_error("the X server has no XTest extension");
}

TXClient::~TXClient() { XCloseDisplay(FDisplay); }

// A window without a name gives an empty string. Xlib allocates the name, so it is copied before
// being freed.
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
  // The test comes before the clock, so even a zero Timeout looks once. Only direct children of
  // the root are searched, which leaves out a window that a manager has put inside a frame.
  do {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(FDisplay, DefaultRootWindow(FDisplay), &root, &parent, &children, &count)) {
      std::optional<Window> found;
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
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

TRect TXClient::Geometry(Window W) {
  XWindowAttributes attributes;
  XGetWindowAttributes(FDisplay, W, &attributes);
  // The attributes give a position relative to the parent, so the window's own (0, 0) is
  // translated to root coordinates instead.
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(FDisplay, W, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

void TXClient::Resize(Window W, int Width, int Height) {
  XResizeWindow(FDisplay, W, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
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
  // With an empty event mask the message goes to the client that created the window. Sync then
  // ensures that the server has handled the request, not that the program has closed.
  XSendEvent(FDisplay, W, False, NoEventMask, &event);
  Sync();
}

std::vector<std::uint32_t> TXClient::Grab(const TRect& Area) {
  // Reading from the root window gives what is visible, including any window that covers another.
  // Area must lie wholly on the screen, or the server refuses the request.
  XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), Area.X, Area.Y,
                            static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                            AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("XGetImage failed");
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(Area.Width) * static_cast<std::size_t>(Area.Height));
  // Pixels go in row by row, so (x, y) ends up at index y * Width + x. The mask drops whatever
  // lies above the 24 colour bits.
  for (int y = 0; y < Area.Height; ++y)
    for (int x = 0; x < Area.Width; ++x)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
  XDestroyImage(image);
  return pixels;
}

// Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay in
// milliseconds, and CurrentTime is 0, so there is none.
void TXClient::MoveTo(int X, int Y) { XTestFakeMotionEvent(FDisplay, -1, X, Y, CurrentTime); }

void TXClient::Button(unsigned X11Button, bool Down) {
  XTestFakeButtonEvent(FDisplay, X11Button, Down, CurrentTime);
}

// The name is a keysym name without its XK_ prefix, such as "Shift_L". A key sent down stays down
// until a call with Down false releases it.
void TXClient::Key(const char* KeySymName, bool Down) {
  const KeyCode code = XKeysymToKeycode(FDisplay, XStringToKeysym(KeySymName));
  XTestFakeKeyEvent(FDisplay, code, Down, CurrentTime);
}

// Waits until the server has processed all requests sent so far and keeps received events in the
// queue. The program under test may still have its own events to handle.
void TXClient::Sync() { XSync(FDisplay, False); }
