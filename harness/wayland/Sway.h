#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "harness/Driver.h"
#include "harness/Process.h"
#include "harness/wayland/RfbInput.h"

// A rectangle in the compositor's logical pixels.
struct TBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TBox&, const TBox&) = default;
};

// A headless sway of its own with its own runtime folder, a VNC server on it whose virtual
// pointer is the seat's only pointer, and screenshots of its output.
//
// Sway will not run as root. Run as root, the compositor and the VNC server run as nobody, in
// a folder nobody owns; clients started by the caller reach sway's socket by its absolute
// path. Run as anyone else, everything runs as that user.
class TSway {
 public:
  // The names of the programs this needs that are not on PATH.
  static std::vector<std::string> MissingPrograms();

  // Lines appended to the committed configuration, which they can override (an output's mode
  // and scale). Throws std::runtime_error, with sway's own messages, when it does not come up.
  explicit TSway(const std::string& ExtraConfig = "");
  TSway(const TSway&) = delete;
  TSway& operator=(const TSway&) = delete;
  // Stops the VNC server, then asks sway to exit, and ends both by their ids if they linger.
  ~TSway();

  // The absolute path of the Wayland socket.
  const std::string& WaylandSocket() const { return FWaylandSocket; }
  // A 0700 runtime folder owned by the caller, for the clients it starts.
  const std::string& ClientRuntimeFolder() const { return FClientFolder; }
  // Device pixels per logical pixel of the output: whole, or a fraction such as 1.5.
  double Scale() const { return FScale; }
  // Whether the output's size in device pixels divided by its scale is whole, across and down.
  bool WholeLogicalSize() const { return FWholeLogicalSize; }

  // Gives the first output another scale while clients run, as the desktop's display settings
  // do; throws where sway refuses.
  void SetScale(double Scale);

  // swaymsg with these arguments, against this sway.
  TCommandResult Message(const std::vector<std::string>& Arguments);
  nlohmann::json Tree();
  // The content area of the window with this title, if sway shows one.
  std::optional<TBox> FindWindow(const std::string& Title);
  // The output's pixels in a logical rectangle, at device resolution; throws on failure.
  TRgbImage Shot(const TBox& Area);
  // The seat's pointer and keyboard, in the output's device pixels.
  TRfbInput& Input() { return *FInput; }

  // What sway and the VNC server reported, for failure messages.
  std::string Log() const;

 private:
  void StartSway(const std::string& ExtraConfig);
  void StartVnc();
  // Reads the active output's scale and mode.
  bool ReadOutput();

  TScratchFolder FScratch{"wayland"};
  std::string FCompositorFolder, FClientFolder, FWaylandSocket, FIpcSocket;
  // Empty when the compositor runs as the caller; otherwise the command that drops to nobody.
  std::vector<std::string> FDropPrivileges;
  double FScale = 1;
  bool FWholeLogicalSize = true;
  std::unique_ptr<TProcess> FSway, FVnc;
  std::unique_ptr<TRfbInput> FInput;
};

// What a program under test is started with: this compositor's socket, a runtime folder of its
// own, and nothing of the caller's desktop that would change Qt's theme, scaling or decorations.
TEnvironment ProgramEnvironment(const TSway& Sway);

// The subtree of a sway tree node (a window) named Title with its content area, if any.
std::optional<TBox> FindWindowIn(const nlohmann::json& Tree, const std::string& Title);
