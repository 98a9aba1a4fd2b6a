#include "harness/wine/WineDriver.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "harness/Constants.h"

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
  if (FProgram) return;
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

const TWineDriver::THelperWindow& TWineDriver::Helper() {
  if (FHelper) return *FHelper;
  std::istringstream line(FPrefix->Run({FClientAreaExe}, DisplayName()));
  THelperWindow helper;
  std::string word, face;
  while (line >> word && word != "window") {
  }
  const auto read = [&](const char* Name, TScreenRect& Rect) {
    if (Name) line >> word;
    line >> Rect.X >> Rect.Y >> Rect.Width >> Rect.Height;
    if (Name && word != Name) line.setstate(std::ios::failbit);
  };
  read(nullptr, helper.Bounds);
  read("client", helper.Client);
  read("work", helper.WorkArea);
  line >> word >> face;
  if (!line || word != "face") throw std::runtime_error(FClientAreaExe + " printed no window");
  helper.Face = static_cast<std::uint32_t>(std::stoul(face, nullptr, 16));
  FHelper = helper;
  return *FHelper;
}

TScreenRect TWineDriver::ClientArea() { return Helper().Client; }

std::uint32_t TWineDriver::SystemFace() { return Helper().Face; }

TScreenRect TWineDriver::WorkArea() { return Helper().WorkArea; }

int TWineDriver::FrameWidth() { return Helper().Bounds.Width - Helper().Client.Width; }

int TWineDriver::FrameHeight() { return Helper().Bounds.Height - Helper().Client.Height; }
