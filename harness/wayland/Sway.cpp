#include "harness/wayland/Sway.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/QtEnvironment.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sway and its clients are quick to start; this only bounds a start that hangs, as sway does
// when it falls back to a backend that waits for a terminal.
constexpr auto StartTimeout = 20s;
constexpr auto CommandTimeout = 10s;

void MakeFolder(const std::string& Path, mode_t Mode, std::optional<passwd> Owner) {
  if (mkdir(Path.c_str(), Mode) != 0 || chmod(Path.c_str(), Mode) != 0)
    throw std::runtime_error("cannot make " + Path);
  if (Owner && chown(Path.c_str(), Owner->pw_uid, Owner->pw_gid) != 0)
    throw std::runtime_error("cannot give " + Path + " to " + Owner->pw_name);
}

// The first socket in a folder whose name starts with Prefix and ends with Suffix.
std::string FindEntry(const std::string& Folder, const std::string& Prefix,
                      const std::string& Suffix) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= Prefix.size() + Suffix.size() && name.rfind(Prefix, 0) == 0 &&
        name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) == 0 &&
        entry.is_socket(error))
      return entry.path().string();
  }
  return "";
}

TBox BoxOf(const nlohmann::json& Rect) {
  return {Rect.at("x").get<int>(), Rect.at("y").get<int>(), Rect.at("width").get<int>(),
          Rect.at("height").get<int>()};
}

}  // namespace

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
    FDropPrivileges = {RequiredProgram("setpriv"), "--reuid=" + std::to_string(nobody->pw_uid),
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
}

TSway::~TSway() {
  FInput.reset();
  FVnc.reset();
  if (FSway && FSway->Running()) {
    Message({"exit"});
    FSway->Wait(5s);
  }
  FSway.reset();
}

void TSway::StartSway(const std::string& ExtraConfig) {
  const std::string config = FCompositorFolder + "/sway.config";
  {
    std::ifstream committed(RASTERLINE_SWAY_CONFIG);
    if (!committed) throw std::runtime_error("cannot read " RASTERLINE_SWAY_CONFIG);
    std::ofstream copy(config);
    copy << committed.rdbuf() << "\n" << ExtraConfig << "\n";
    if (!copy) throw std::runtime_error("cannot write " + config);
  }
  chmod(config.c_str(), 0644);

  std::vector<std::string> command = FDropPrivileges;
  command.insert(command.end(), {RequiredProgram("sway"), "--config", config});
  FSway = std::make_unique<TProcess>(command, TEnvironment{{"XDG_RUNTIME_DIR", FCompositorFolder},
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
    if (!FSway->Running()) throw std::runtime_error("sway ended at start:\n" + Log());
    if (FWaylandSocket.empty()) FWaylandSocket = FindEntry(FCompositorFolder, "wayland-", "");
    if (FIpcSocket.empty()) FIpcSocket = FindEntry(FCompositorFolder, "sway-ipc.", ".sock");
    if (!FWaylandSocket.empty() && !FIpcSocket.empty() && ReadOutput()) return;
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("sway did not come up:\n" + Log());
    std::this_thread::sleep_for(10ms);
  }
}

bool TSway::ReadOutput() {
  const TCommandResult outputs = Message({"-t", "get_outputs"});
  if (!outputs.Succeeded()) return false;
  for (const nlohmann::json& output : nlohmann::json::parse(outputs.Output)) {
    if (output.value("active", false)) {
      FScale = output.at("scale").get<double>();
      const nlohmann::json& mode = output.at("current_mode");
      const auto whole = [&](const char* Length) {
        const double logical = mode.at(Length).get<int>() / FScale;
        return logical == std::floor(logical);
      };
      FWholeLogicalSize = whole("width") && whole("height");
      return true;
    }
  }
  return false;
}

void TSway::SetScale(double Scale) {
  const TCommandResult set = Message({"output", "HEADLESS-1", "scale", std::to_string(Scale)});
  if (!set.Succeeded()) throw std::runtime_error("swaymsg output scale " + set.Describe());
  if (!ReadOutput() || FScale != Scale)
    throw std::runtime_error("sway's output did not take scale " + std::to_string(Scale));
}

void TSway::StartVnc() {
  const std::string socket = FCompositorFolder + "/vnc.sock";
  std::vector<std::string> command = FDropPrivileges;
  command.insert(command.end(), {RequiredProgram("wayvnc"), "--unix-socket", socket});
  FVnc = std::make_unique<TProcess>(command, TEnvironment{{"XDG_RUNTIME_DIR", FCompositorFolder},
                                                          {"HOME", FCompositorFolder},
                                                          {"XDG_CONFIG_HOME", FCompositorFolder},
                                                          {"WAYLAND_DISPLAY", FWaylandSocket},
                                                          {"DISPLAY", std::nullopt}});
  const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
  while (!fs::exists(socket)) {
    if (!FVnc->Running()) throw std::runtime_error("wayvnc ended at start:\n" + Log());
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("wayvnc did not come up:\n" + Log());
    std::this_thread::sleep_for(10ms);
  }
  FInput = std::make_unique<TRfbInput>(socket, StartTimeout);
}

TCommandResult TSway::Message(const std::vector<std::string>& Arguments) {
  std::vector<std::string> command{RequiredProgram("swaymsg"), "--socket", FIpcSocket, "--raw"};
  command.insert(command.end(), Arguments.begin(), Arguments.end());
  return RunCommand(command, {}, CommandTimeout);
}

nlohmann::json TSway::Tree() {
  const TCommandResult tree = Message({"-t", "get_tree"});
  if (!tree.Succeeded())
    throw std::runtime_error("swaymsg -t get_tree " + tree.Describe() + "\n" + Log());
  return nlohmann::json::parse(tree.Output);
}

std::optional<TBox> FindWindowIn(const nlohmann::json& Node, const std::string& Title) {
  // Windows carry the id of their client's process; outputs and workspaces do not.
  const auto name = Node.find("name");
  if (name != Node.end() && name->is_string() && *name == Title && Node.contains("pid")) {
    const TBox outer = BoxOf(Node.at("rect")), content = BoxOf(Node.at("window_rect"));
    return TBox{outer.X + content.X, outer.Y + content.Y, content.Width, content.Height};
  }
  for (const char* children : {"nodes", "floating_nodes"})
    if (const auto list = Node.find(children); list != Node.end())
      for (const nlohmann::json& child : *list)
        if (std::optional<TBox> found = FindWindowIn(child, Title)) return found;
  return std::nullopt;
}

std::optional<TBox> TSway::FindWindow(const std::string& Title) {
  return FindWindowIn(Tree(), Title);
}

TRgbImage TSway::Shot(const TBox& Area) {
  const std::string geometry = std::to_string(Area.X) + "," + std::to_string(Area.Y) + " " +
                               std::to_string(Area.Width) + "x" + std::to_string(Area.Height);
  // Uncompressed: the shot is read back at once, not kept.
  const TCommandResult shot = RunCommand(
      {RequiredProgram("grim"), "-g", geometry, "-t", "png", "-l", "0", "-"},
      {{"WAYLAND_DISPLAY", FWaylandSocket}, {"XDG_RUNTIME_DIR", FClientFolder}}, CommandTimeout);
  if (!shot.Succeeded()) throw std::runtime_error("grim " + shot.Describe() + "\n" + Log());
  return DecodePng(shot.Output);
}

std::string TSway::Log() const {
  std::string log;
  if (FSway) log += "sway:\n" + FSway->ErrorOutput();
  if (FVnc) log += "wayvnc:\n" + FVnc->ErrorOutput();
  return log;
}

TEnvironment ProgramEnvironment(const TSway& Sway) {
  TEnvironment environment = QtProgramEnvironment();
  environment.insert(environment.end(), {{"QT_QPA_PLATFORM", "wayland"},
                                         {"WAYLAND_DISPLAY", Sway.WaylandSocket()},
                                         {"XDG_RUNTIME_DIR", Sway.ClientRuntimeFolder()},
                                         {"HOME", Sway.ClientRuntimeFolder()}});
  return environment;
}
