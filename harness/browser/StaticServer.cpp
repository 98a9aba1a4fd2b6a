#include "harness/browser/StaticServer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "harness/browser/BrowserError.h"

namespace {

const std::string ServingLine = "serving ";

}  // namespace

TStaticServer::TStaticServer(const std::string& Folder, const TServing& Serving) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(Folder, error);
  if (error || !std::filesystem::is_directory(folder))
    throw TBrowserError("no folder to serve at " + Folder);
  FFolder = std::make_unique<TScratchFolder>("static-server");
  FServingPath = FFolder->Path() + "/serving.json";
  Serve(Serving);
  FServer = std::make_unique<TProcess>(
      std::vector<std::string>{RequiredProgram("python3"), "-I", RASTERLINE_STATIC_SERVER_SCRIPT,
                               folder.string(), FServingPath},
      TEnvironment{}, TProcess::KeepOutput, THandover{});
  // As long as a browser gets to start on a busy machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FPort == 0) {
    const std::string output = FServer->ErrorOutput();
    if (output.rfind(ServingLine, 0) == 0 && output.find('\n') != std::string::npos) {
      FPort = std::stoi(output.substr(ServingLine.size()));
    } else if (!FServer->Running() || std::chrono::steady_clock::now() > deadline) {
      FServer->Stop();
      throw TBrowserError("the server of " + Folder + " did not start: " + output);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

std::string TStaticServer::Url(const std::string& Path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + Path;
}

// Written beside and renamed over the old, so that the server never reads half of it.
void TStaticServer::Serve(const TServing& Serving) {
  const nlohmann::json serving = {{"policy", Serving.Policy},
                                  {"cut", Serving.CutShort},
                                  {"hold", Serving.Hold},
                                  {"down", Serving.Down}};
  const std::string written = FServingPath + ".new";
  {
    std::ofstream out(written, std::ios::trunc);
    out << serving.dump();
    if (!out.flush()) throw TBrowserError("cannot write " + written);
  }
  if (std::rename(written.c_str(), FServingPath.c_str()) != 0)
    throw TBrowserError("cannot replace " + FServingPath);
}

std::vector<std::string> TStaticServer::Targets(const std::string& Said) const {
  std::istringstream lines(FServer->ErrorOutput());
  std::vector<std::string> targets;
  const std::string start = Said + " ";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) targets.push_back(line.substr(start.size()));
  return targets;
}

std::vector<std::string> TStaticServer::RequestTargets() const { return Targets("request"); }
std::vector<std::string> TStaticServer::CutTargets() const { return Targets("cut"); }
std::vector<std::string> TStaticServer::HeldTargets() const { return Targets("held"); }
std::vector<std::string> TStaticServer::DroppedTargets() const { return Targets("dropped"); }
