#include "harness/wine/WineDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/Constants.h"
#include "harness/WaitUntil.h"

TWineDriver::TWineDriver(std::string Exe, std::string PrefixTemplate, std::string ClientAreaExe,
                         TOptions Options)
    : FExe(std::move(Exe)),
      FTemplate(std::move(PrefixTemplate)),
      FClientAreaExe(std::move(ClientAreaExe)),
      FOptions(Options),
      FDpi(Options.Dpi) {}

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

TScreenRect TWineDriver::ClientArea() { return FLive ? FLive->Client : Helper().Client; }

std::optional<TScreenRect> TWineDriver::Frame() {
  const TScreenRect window = FClient->Geometry(FWindow);
  const int left = std::max(window.X, 0), top = std::max(window.Y, 0);
  const int right = std::min(window.X + window.Width, FOptions.Screen.Width);
  const int bottom = std::min(window.Y + window.Height, FOptions.Screen.Height);
  return TScreenRect{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

std::string TWineDriver::Log() { return (FProgram ? FProgram->ErrorOutput() : "") + FToolErrors; }

std::optional<TWineDriver::TToolWindow> TWineDriver::Look(const std::vector<std::string>& Command) {
  if (FOptions.WindowToolExe.empty() || !FPrefix) return std::nullopt;
  std::vector<std::string> arguments{FOptions.WindowToolExe};
  arguments.insert(arguments.end(), Command.begin(), Command.end());
  std::string output;
  try {
    output = FPrefix->Run(arguments, DisplayName());
  } catch (const std::exception& error) {
    FToolErrors += std::string(error.what()) + "\n";
    return std::nullopt;
  }
  std::istringstream line(output.substr(std::min(output.find("window "), output.size())));
  TToolWindow window;
  std::string word;
  const auto read = [&](const char* Name, TScreenRect& Rect) {
    line >> word >> Rect.X >> Rect.Y >> Rect.Width >> Rect.Height;
    if (word != Name) line.setstate(std::ios::failbit);
  };
  const auto point = [&](const char* Name, TScreenPoint& Point) {
    line >> word >> Point.X >> Point.Y;
    if (word != Name) line.setstate(std::ios::failbit);
  };
  read("window", window.Bounds);
  read("client", window.Client);
  line >> word >> window.State;
  if (word != "state") line.setstate(std::ios::failbit);
  read("work", window.WorkArea);
  point("maximize", window.Maximize);
  point("corner", window.Corner);
  point("caption", window.Caption);
  if (!line) {
    FToolErrors += FOptions.WindowToolExe + " printed no window: " + output + "\n";
    return std::nullopt;
  }
  FLive = window;
  return window;
}

bool TWineDriver::WaitForWindow(const std::function<bool(const TToolWindow&)>& Done) {
  // The X window moves or changes size with the window: that is cheap to watch for, and the tool
  // is asked once it did.
  if (FLive)
    WaitUntil([&] { return FClient->Geometry(FWindow) != FLive->Bounds; },
              std::chrono::seconds(10));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<TToolWindow> window = Look();
    if (!window) return false;
    if (Done(*window)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void TWineDriver::ClickAt(TScreenPoint At) {
  FClient->MoveTo(At.X, At.Y);
  FClient->Sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  FClient->Button(1, true);
  FClient->Sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  FClient->Button(1, false);
  FClient->Sync();
}

bool TWineDriver::Maximize() {
  const std::optional<TToolWindow> window = Look();
  if (!window || window->Maximize.X < 0) return false;
  ClickAt(window->Maximize);
  return WaitForWindow([](const TToolWindow& Now) { return Now.State == 'Z'; });
}

bool TWineDriver::Restore() {
  const std::optional<TToolWindow> window = Look();
  if (!window || window->Maximize.X < 0) return false;
  ClickAt(window->Maximize);
  return WaitForWindow([](const TToolWindow& Now) { return Now.State == 'N'; });
}

void TWineDriver::DragFrom(TScreenPoint From, TScreenPoint To) {
  FClient->MoveTo(From.X, From.Y);
  FClient->Sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  FClient->Button(1, true);
  FClient->Sync();
  // The system's loop of moving and sizing follows the pointer from where it took it.
  constexpr int Steps = 6;
  for (int step = 1; step <= Steps; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    FClient->MoveTo(From.X + (To.X - From.X) * step / Steps,
                    From.Y + (To.Y - From.Y) * step / Steps);
    FClient->Sync();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  FClient->Button(1, false);
  FClient->Sync();
}

bool TWineDriver::ResizeClient(int Width, int Height) {
  const std::optional<TToolWindow> window = Look();
  if (!window || window->Corner.X < 0 || window->State != 'N') return false;
  const TScreenPoint from = window->Corner;
  DragFrom(from, {from.X + Width - window->Client.Width, from.Y + Height - window->Client.Height});
  return WaitForWindow([&](const TToolWindow& Now) {
    return Now.Client.Width == Width && Now.Client.Height == Height;
  });
}

bool TWineDriver::DragCaption(int Right, int Down) {
  const std::optional<TToolWindow> window = Look();
  if (!window || window->Caption.X < 0 || window->State != 'N') return false;
  const TScreenRect from = window->Bounds;
  DragFrom(window->Caption, {window->Caption.X + Right, window->Caption.Y + Down});
  return WaitForWindow([&](const TToolWindow& Now) {
    return Now.Bounds == TScreenRect{from.X + Right, from.Y + Down, from.Width, from.Height};
  });
}

bool TWineDriver::MoveToRatio(double Ratio) {
  const std::optional<TToolWindow> window = Look();
  if (!window) return false;
  const int dpi = static_cast<int>(std::lround(Ratio * 96));
  const auto scaled = [&](int Length) {
    return static_cast<int>((static_cast<long long>(Length) * dpi + FDpi / 2) / FDpi);
  };
  const TScreenRect& bounds = window->Bounds;
  const std::optional<TToolWindow> moved =
      Look({"dpi", std::to_string(dpi), std::to_string(bounds.X), std::to_string(bounds.Y),
            std::to_string(bounds.X + scaled(bounds.Width)),
            std::to_string(bounds.Y + scaled(bounds.Height))});
  if (!moved) return false;
  FDpi = dpi;
  return true;
}

bool TWineDriver::LoseDisplay() {
  // The harness's own connection goes first: Xlib would end this process too when the server
  // goes away under it.
  FClient.reset();
  FServer.reset();
  return true;
}

std::uint32_t TWineDriver::SystemFace() { return Helper().Face; }

TScreenRect TWineDriver::WorkArea() { return Helper().WorkArea; }

int TWineDriver::FrameWidth() { return Helper().Bounds.Width - Helper().Client.Width; }

int TWineDriver::FrameHeight() { return Helper().Bounds.Height - Helper().Client.Height; }
