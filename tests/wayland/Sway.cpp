/*
 * Brings up a private headless sway with a VNC server for pointer and keys, and lets a test drive
 * and inspect it. The constructor has to go in order: folders, then sway, whose sockets and output
 * scale the rest needs, then wayvnc and its client, then a first pointer move. Input goes through
 * FInput, with the held buttons and the pointer position remembered here; questions go through
 * swaymsg, whose tree FindWindow searches; pictures come from grim. ProgramEnvironment gives a
 * program the settings to connect to this compositor.
 */
#include "tests/wayland/Sway.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sway and its clients are quick to start; this only bounds a start that hangs, as sway does
// when it falls back to a backend that waits for a terminal.
constexpr auto StartTimeout = 20s;
constexpr auto CommandTimeout = 10s;

std::string Required(const std::string& Name) {
  const std::string path = FindOnPath(Name);
  if (path.empty()) throw std::runtime_error(Name + " is not installed");
  return path;
}

void MakeFolder(const std::string& Path, mode_t Mode, std::optional<passwd> Owner) {
  // mkdir's mode is cut by the umask, so chmod sets it in full. A folder that already exists is an
  // error.
  if (mkdir(Path.c_str(), Mode) != 0 || chmod(Path.c_str(), Mode) != 0)
    throw std::runtime_error("cannot make " + Path);
  if (Owner && chown(Path.c_str(), Owner->pw_uid, Owner->pw_gid) != 0)
    throw std::runtime_error("cannot give " + Path + " to " + Owner->pw_name);
}

// The first socket in a folder whose name starts with Prefix and ends with Suffix.
std::string FindEntry(const std::string& Folder, const std::string& Prefix,
                      const std::string& Suffix) {
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty result instead of an
  // exception, which StartSway takes as not there yet.
  for (const auto& entry : fs::directory_iterator(Folder, error)) {
    const std::string name = entry.path().filename().string();
    // The length check keeps Prefix and Suffix from overlapping in a short name. is_socket matters
    // for wayland-, where a lock file such as wayland-1.lock lies beside the socket.
    if (name.size() >= Prefix.size() + Suffix.size() && name.rfind(Prefix, 0) == 0 &&
        name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) == 0 &&
        entry.is_socket(error))
      return entry.path().string();
  }
  return "";
}

bool Running(TProcess& Process) { return !Process.Wait(0ms); }

int NumberOf(const TJson* Value) {
  if (!Value) throw std::runtime_error("sway's tree lacks a field");
  return static_cast<int>(std::lround(Value->AsNumber()));
}

TBox BoxOf(const TJson* Rect) {
  if (!Rect) throw std::runtime_error("sway's tree lacks a rectangle");
  return {NumberOf(Rect->Find("x")), NumberOf(Rect->Find("y")), NumberOf(Rect->Find("width")),
          NumberOf(Rect->Find("height"))};
}

}  // namespace

TScratchFolder::TScratchFolder() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char path[] = "/tmp/rasterline-wayland-XXXXXX";
  if (!mkdtemp(path)) throw std::runtime_error("mkdtemp failed");
  FPath = path;
}

TScratchFolder::~TScratchFolder() {
  std::error_code ignored;
  // The form with an error code does not throw for files it cannot remove; an exception leaving a
  // destructor would end the program.
  fs::remove_all(FPath, ignored);
}

std::vector<std::string> TSway::MissingPrograms() {
  std::vector<std::string> missing;
  for (const char* name : {"sway", "swaymsg", "wayvnc", "grim"})
    if (FindOnPath(name).empty()) missing.push_back(name);
  if (geteuid() == 0 && FindOnPath("setpriv").empty()) missing.push_back("setpriv");
  return missing;
}

TSway::TSway(const std::string& ExtraConfig) {
  std::optional<passwd> owner;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) throw std::runtime_error("sway will not run as root, and there is no user nobody");
    owner = *nobody;
    // Goes in front of the sway and wayvnc commands; it stays empty when the tests do not run as
    // root.
    FDropPrivileges = {Required("setpriv"), "--reuid=" + std::to_string(nobody->pw_uid),
                       "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups",
                       // Dropping the user clears the parent-death signal; set it again.
                       "--pdeathsig=KILL"};
  }
  // Others may pass through the scratch folder but not list it; each side owns its folder.
  if (chmod(FScratch.Path().c_str(), 0711) != 0) throw std::runtime_error("chmod failed");
  FCompositorFolder = FScratch.Path() + "/compositor";
  FClientFolder = FScratch.Path() + "/client";
  MakeFolder(FCompositorFolder, 0700, owner);
  MakeFolder(FClientFolder, 0700, std::nullopt);
  StartSway(ExtraConfig);
  StartVnc();
  // The pointer starts wherever the compositor puts it; move it somewhere known, away from
  // where windows open.
  MoveTo(4, 4);
}

TSway::~TSway() {
  // Taken down in the reverse order of the start: the client before its server, the server before
  // the compositor.
  FInput.reset();
  FVnc.reset();
  if (FSway && Running(*FSway)) {
    Message({"exit"});
    FSway->Wait(5s);
  }
  FSway.reset();
}

void TSway::StartSway(const std::string& ExtraConfig) {
  const std::string config = FCompositorFolder + "/sway.config";
  {
    // The inner block closes the copy, and so flushes it, before sway opens it. ExtraConfig
    // follows the committed lines, so it can build on them.
    std::ifstream committed(RASTERLINE_SWAY_CONFIG);
    if (!committed) throw std::runtime_error("cannot read " RASTERLINE_SWAY_CONFIG);
    std::ofstream copy(config);
    copy << committed.rdbuf() << "\n" << ExtraConfig << "\n";
    if (!copy) throw std::runtime_error("cannot write " + config);
  }
  // The file belongs to the test's user while sway may run as nobody, so others must be able to
  // read it whatever the umask.
  chmod(config.c_str(), 0644);

  std::vector<std::string> command = FDropPrivileges;
  command.insert(command.end(), {Required("sway"), "--config", config});
  // The headless backend needs no screen and the pixman renderer no GPU, and sway is told to start
  // without input devices. The display and socket names without a value keep it apart from the
  // session the tests run in.
  FSway = std::make_unique<TProcess>(command,
                                     TProcess::TEnvironment{{"XDG_RUNTIME_DIR", FCompositorFolder},
                                                            {"HOME", FCompositorFolder},
                                                            {"XDG_CONFIG_HOME", FCompositorFolder},
                                                            {"WLR_BACKENDS", "headless"},
                                                            {"WLR_RENDERER", "pixman"},
                                                            {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                            {"DISPLAY", std::nullopt},
                                                            {"WAYLAND_DISPLAY", std::nullopt},
                                                            {"WAYLAND_SOCKET", std::nullopt},
                                                            {"SWAYSOCK", std::nullopt},
                                                            {"I3SOCK", std::nullopt}});
  const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
  for (;;) {
    // Checked first in each round, so that a sway that dies is reported at once with its log, not
    // after the whole timeout.
    if (!Running(*FSway)) throw std::runtime_error("sway ended at start:\n" + Log());
    // A path once found is kept. It is a full path, which Wayland clients accept in
    // WAYLAND_DISPLAY whatever their XDG_RUNTIME_DIR.
    if (FWaylandSocket.empty()) FWaylandSocket = FindEntry(FCompositorFolder, "wayland-", "");
    if (FIpcSocket.empty()) FIpcSocket = FindEntry(FCompositorFolder, "sway-ipc.", ".sock");
    if (!FWaylandSocket.empty() && !FIpcSocket.empty()) {
      // The sockets can exist before sway answers or has an active output; a failed query only
      // leads to another round.
      const TCommandResult outputs = Message({"-t", "get_outputs"});
      if (outputs.Succeeded()) {
        const TJson list = TJson::Parse(outputs.Output);
        for (const TJson& output : list.Items()) {
          const TJson* active = output.Find("active");
          if (active && active->AsBoolean()) {
            const double scale = output.Find("scale")->AsNumber();
            FScale = static_cast<int>(scale);
            // A scale of 1.5 is cut to 1, no longer equals the original and is refused, since
            // MoveTo calculates in whole pixels.
            if (FScale != scale) throw std::runtime_error("only whole output scales are read");
            return;
          }
        }
      }
    }
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("sway did not come up:\n" + Log());
    std::this_thread::sleep_for(10ms);
  }
}

void TSway::StartVnc() {
  const std::string socket = FCompositorFolder + "/vnc.sock";
  std::vector<std::string> command = FDropPrivileges;
  command.insert(command.end(), {Required("wayvnc"), "--unix-socket", socket});
  FVnc = std::make_unique<TProcess>(command,
                                    TProcess::TEnvironment{{"XDG_RUNTIME_DIR", FCompositorFolder},
                                                           {"HOME", FCompositorFolder},
                                                           {"XDG_CONFIG_HOME", FCompositorFolder},
                                                           {"WAYLAND_DISPLAY", FWaylandSocket},
                                                           {"DISPLAY", std::nullopt}});
  const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
  while (!fs::exists(socket)) {
    if (!Running(*FVnc)) throw std::runtime_error("wayvnc ended at start:\n" + Log());
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("wayvnc did not come up:\n" + Log());
    std::this_thread::sleep_for(10ms);
  }
  FInput = std::make_unique<TRfbInput>(socket, StartTimeout);
}

// A swaymsg that fails is told in the result, not thrown: StartSway tries again, Tree throws, and
// the destructor carries on.
TCommandResult TSway::Message(const std::vector<std::string>& Arguments) {
  std::vector<std::string> command{Required("swaymsg"), "--socket", FIpcSocket, "--raw"};
  command.insert(command.end(), Arguments.begin(), Arguments.end());
  return RunCommand(command, {}, CommandTimeout);
}

TJson TSway::Tree() {
  const TCommandResult tree = Message({"-t", "get_tree"});
  if (!tree.Succeeded())
    throw std::runtime_error("swaymsg -t get_tree " + tree.Describe() + "\n" + Log());
  return TJson::Parse(tree.Output);
}

std::optional<TBox> FindWindowIn(const TJson& Node, const std::string& Title) {
  const TJson* name = Node.Find("name");
  // Windows carry the id of their client's process; outputs and workspaces do not.
  if (name && name->Kind() == TJson::TKind::String && name->AsString() == Title &&
      Node.Find("pid")) {
    // window_rect is relative to rect: a rect at 100,50 with content at 2,20 of 500 by 500 gives
    // the box 102,70 of 500 by 500.
    const TBox outer = BoxOf(Node.Find("rect")), content = BoxOf(Node.Find("window_rect"));
    return TBox{outer.X + content.X, outer.Y + content.Y, content.Width, content.Height};
  }
  // The search goes depth first, tiled children before floating ones, and the first match wins
  // when titles repeat.
  for (const char* children : {"nodes", "floating_nodes"}) {
    const TJson* list = Node.Find(children);
    if (!list) continue;
    for (const TJson& child : list->Items())
      if (std::optional<TBox> found = FindWindowIn(child, Title)) return found;
  }
  return std::nullopt;
}

std::optional<TBox> TSway::FindWindow(const std::string& Title) {
  return FindWindowIn(Tree(), Title);
}

TPixmap TSway::Shot(const TBox& Area) {
  // grim wants the area as X,Y WxH, such as 102,70 500x500; its last argument sends the picture to
  // standard output.
  const std::string geometry = std::to_string(Area.X) + "," + std::to_string(Area.Y) + " " +
                               std::to_string(Area.Width) + "x" + std::to_string(Area.Height);
  const TCommandResult shot = RunCommand(
      {Required("grim"), "-g", geometry, "-t", "ppm", "-"},
      {{"WAYLAND_DISPLAY", FWaylandSocket}, {"XDG_RUNTIME_DIR", FClientFolder}}, CommandTimeout);
  if (!shot.Succeeded()) throw std::runtime_error("grim " + shot.Describe() + "\n" + Log());
  return ParsePpm(shot.Output);
}

// A logical position becomes the device pixel under its middle, so that the compositor maps
// it back inside the same logical pixel at any whole scale.
void TSway::MoveTo(int X, int Y) {
  // At scale 2, X = 4 becomes 8 + 1 = 9, one of the device pixels 8 and 9 that make up that
  // logical pixel; at scale 1 it stays 4.
  FPointerX = X * FScale + FScale / 2;
  FPointerY = Y * FScale + FScale / 2;
  // A pointer event carries the whole button state, so a move must repeat the held buttons or it
  // would release them.
  FInput->Send(FButtons, FPointerX, FPointerY);
}

void TSway::Press(std::uint8_t Button) {
  // The bits add up: with Left (1) held, pressing Right (4) sends 5, and releasing Left then sends
  // 4.
  FButtons = static_cast<std::uint8_t>(FButtons | Button);
  FInput->Send(FButtons, FPointerX, FPointerY);
}

void TSway::Release(std::uint8_t Button) {
  FButtons = static_cast<std::uint8_t>(FButtons & ~Button);
  FInput->Send(FButtons, FPointerX, FPointerY);
}

void TSway::Key(std::uint32_t KeySym, bool Down) { FInput->Key(KeySym, Down); }

std::string TSway::Log() const {
  // Start failures ask for the log too, when wayvnc may not exist yet, so a missing process is
  // left out.
  std::string log;
  if (FSway) log += "sway:\n" + FSway->ErrorOutput();
  if (FVnc) log += "wayvnc:\n" + FVnc->ErrorOutput();
  return log;
}

TProcess::TEnvironment ProgramEnvironment(const TSway& Sway) {
  TProcess::TEnvironment environment{{"QT_QPA_PLATFORM", "wayland"},
                                     {"WAYLAND_DISPLAY", Sway.WaylandSocket()},
                                     {"XDG_RUNTIME_DIR", Sway.ClientRuntimeFolder()},
                                     {"HOME", Sway.ClientRuntimeFolder()}};
  // These get no value, so that the developer's session does not alter the program's platform,
  // look or scale. Without XDG_CONFIG_HOME, settings are looked up below HOME, which is the client
  // folder.
  for (const char* name : {"DISPLAY",
                           "WAYLAND_SOCKET",
                           "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME",
                           "XDG_CACHE_HOME",
                           "XDG_SESSION_TYPE",
                           "XDG_CURRENT_DESKTOP",
                           "DESKTOP_SESSION",
                           "QT_QPA_PLATFORMTHEME",
                           "QT_STYLE_OVERRIDE",
                           "QT_SCALE_FACTOR",
                           "QT_ENABLE_HIGHDPI_SCALING",
                           "QT_AUTO_SCREEN_SCALE_FACTOR",
                           "QT_SCREEN_SCALE_FACTORS",
                           "QT_WAYLAND_DECORATION",
                           "QT_WAYLAND_DISABLE_WINDOWDECORATION",
                           "QT_WAYLAND_SHELL_INTEGRATION",
                           "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
                           "QT_WAYLAND_FORCE_DPI",
                           "XCURSOR_THEME",
                           "XCURSOR_SIZE"})
    environment.push_back({name, std::nullopt});
  return environment;
}
