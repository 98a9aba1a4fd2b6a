#include "tests/harness/wine/WineDriver.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/harness/Constants.h"

TWineDriver::TWineDriver(std::string Exe, std::string PrefixTemplate, std::string ClientAreaExe,
                         TOptions Options)
    : FExe(std::move(Exe)),
      FTemplate(std::move(PrefixTemplate)),
      FClientAreaExe(std::move(ClientAreaExe)),
      FOptions(Options) {}

// The program goes first, then the Wine server, and the X server they both talk to last.
TWineDriver::~TWineDriver() {
  FProgram.reset();
  FPrefix.reset();
}

void TWineDriver::Start() {
  if (!std::filesystem::exists(FExe))
    throw std::runtime_error(FExe + " does not exist: the Windows build makes it");
  StartServer(FOptions.Screen);
  FPrefix = TWinePrefix::CopyOf(FTemplate);
  if (FOptions.Dpi != 96) {
    FPrefix->SetUserValue("Control Panel\\Desktop", "LogPixels", "REG_DWORD",
                          std::to_string(FOptions.Dpi), DisplayName());
    // The dpi is read when Wine's desktop starts: the next server starts with the new value.
    FPrefix->StopServer();
  }
  FPrefix->StartServer(DisplayName());
  FProgram = FPrefix->Start({FExe}, DisplayName());
  const std::optional<Window> window = FClient->WaitForWindow(Caption, std::chrono::seconds(30));
  if (!window) throw std::runtime_error("the window did not appear: " + FProgram->ErrorOutput());
  FWindow = *window;
}

void TWineDriver::ReadClientArea() {
  std::istringstream line(FPrefix->Run({FClientAreaExe}, DisplayName()));
  std::string word, face;
  TScreenRect area;
  while (line >> word && word != "client") {
  }
  line >> area.X >> area.Y >> area.Width >> area.Height >> word >> face;
  if (!line || word != "face") throw std::runtime_error(FClientAreaExe + " printed no area");
  FClientArea = area;
  FFace = static_cast<std::uint32_t>(std::stoul(face, nullptr, 16));
}

TScreenRect TWineDriver::ClientArea() {
  if (!FClientArea) ReadClientArea();
  return *FClientArea;
}

std::uint32_t TWineDriver::SystemFace() {
  if (!FClientArea) ReadClientArea();
  return FFace;
}
