#include "harness/browser/Chromium.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "harness/browser/BrowserError.h"

using nlohmann::json;

std::string TChromium::Executable() { return FindBrowser("RASTERLINE_CHROMIUM", {"chromium"}); }

TChromium::TChromium(const std::vector<std::string>& ExtraArguments, const std::string& XDisplay) {
  const std::string program = Executable();
  if (program.empty())
    throw TBrowserError("no Chromium: install chromium or set RASTERLINE_CHROMIUM");
  FFolder = std::make_unique<TScratchFolder>("chromium");
  FProfile = FFolder->Path() + "/profile";
  std::filesystem::create_directory(FProfile);

  // One socket serves as both ends of the pipe: the browser reads commands from descriptor 3
  // and writes answers to descriptor 4.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw TBrowserError(std::string("socketpair: ") + std::strerror(errno));
  FConnection = std::make_unique<TCdpConnection>(ends[0]);

  std::vector<std::string> arguments = {
      program, "--remote-debugging-pipe", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
      "--disable-sync",
      // Debian's launcher turns on updates of extensions;
      // the page needs none.
      "--disable-extensions",
      // Whatever still looks up a name of the outside
      // (sign-in, for one) finds none: only this machine
      // is reachable.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE "
      "127.0.0.1, EXCLUDE localhost",
      "--user-data-dir=" + FProfile};
  // Headed, it draws through X with no keyring or session bus to ask.
  if (XDisplay.empty())
    arguments.insert(arguments.begin() + 1, "--headless=new");
  else
    arguments.insert(arguments.end(), {"--ozone-platform=x11", "--password-store=basic"});
  // The sandbox cannot start as root; as any other user it stays on.
  if (RunningAsRoot()) arguments.push_back("--no-sandbox");
  arguments.insert(arguments.end(), ExtraArguments.begin(), ExtraArguments.end());
  arguments.push_back("about:blank");

  TBrowserProcess::TOptions options;
  options.Arguments = arguments;
  // Its home is the temporary folder too, so nothing lands in the user's own, and it knows no
  // display to reach but the one it is given.
  options.Environment = {{"HOME", FFolder->Path()},
                         {"XDG_CONFIG_HOME", FFolder->Path() + "/config"},
                         {"XDG_CACHE_HOME", FFolder->Path() + "/cache"},
                         {"DISPLAY", XDisplay.empty() ? std::nullopt : std::optional(XDisplay)},
                         {"WAYLAND_DISPLAY", std::nullopt}};
  if (!XDisplay.empty()) options.Environment.push_back({"DBUS_SESSION_BUS_ADDRESS", "disabled:"});
  options.Descriptors = {{ends[1], 3}, {ends[1], 4}};
  options.OrphanedFolder = FFolder->Path();
  try {
    FProcess = std::make_unique<TBrowserProcess>(options);
  } catch (...) {
    close(ends[1]);
    throw;
  }
  close(ends[1]);
  FConnection->SetDiagnostics([this] { return "Chromium said:\n" + FProcess->Output(); });
  // The first answer shows the browser is up; a cold start on a busy machine gets longer.
  const auto timeout = FConnection->Timeout();
  FConnection->SetTimeout(std::chrono::seconds(30));
  Version();
  FConnection->SetTimeout(timeout);
}

TChromium::~TChromium() {
  // Closing the pipe first lets the browser begin its own shutdown while it is being stopped.
  FConnection.reset();
  FProcess.reset();
  FFolder.reset();
}

std::string TChromium::Version() {
  return Connection().Send("Browser.getVersion").value("product", "");
}

TCdpSession TChromium::NewPage() {
  const json target = Connection().Send("Target.createTarget", {{"url", "about:blank"}});
  const std::string targetId = target.at("targetId");
  const json attached =
      Connection().Send("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
  return TCdpSession(Connection(), targetId, attached.at("sessionId"));
}
