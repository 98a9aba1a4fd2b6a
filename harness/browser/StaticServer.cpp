#include "harness/browser/StaticServer.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "harness/browser/BrowserError.h"

namespace {

const std::string ServingLine = "serving ", RequestLine = "request ";

}  // namespace

TStaticServer::TStaticServer(const std::string& Folder) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(Folder, error);
  if (error || !std::filesystem::is_directory(folder))
    throw TBrowserError("no folder to serve at " + Folder);
  FServer = std::make_unique<TProcess>(
      std::vector<std::string>{RequiredProgram("python3"), "-I", RASTERLINE_STATIC_SERVER_SCRIPT,
                               folder.string()},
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

std::vector<std::string> TStaticServer::RequestTargets() const {
  std::istringstream lines(FServer->ErrorOutput());
  std::vector<std::string> targets;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(RequestLine, 0) == 0) targets.push_back(line.substr(RequestLine.size()));
  return targets;
}
