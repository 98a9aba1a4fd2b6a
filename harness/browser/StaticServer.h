#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"

// How a TStaticServer answers, as a host or a network may: what a case changes, in force for
// every request from the moment it is given.
struct TServing {
  // Sent as the Content-Security-Policy of every answer, where not empty.
  std::string Policy{};
  // Files (names in the folder, such as "rasterline.wasm") whose every request is answered
  // with the first half of the file, with no length given, and the connection then closed:
  // a download cut short, which a browser takes for the whole file.
  std::vector<std::string> CutShort{};
  // Every request is read and held unanswered, as a network that has gone dead under an
  // open connection holds it, or a slow one; once Hold no longer holds, it is answered.
  bool Hold = false;
  // Every request is read and its connection closed at once, unanswered, as where the network
  // is down: a browser fails the request at once.
  bool Down = false;
};

// Serves one folder over HTTP on 127.0.0.1 (a secure context for a browser, so service workers
// register) on a port the system picks: Python's http.server in a child process, with the
// site's file types and every answer saying not to store it, so that whatever a browser shows
// while the server is stopped came from the page's own caches. Two servers are two origins.
class TStaticServer {
 public:
  // Throws TBrowserError when there is no such folder or the server does not start.
  explicit TStaticServer(const std::string& Folder, const TServing& Serving = {});

  int Port() const { return FPort; }
  // http://127.0.0.1:PORT followed by Path, which starts with '/'.
  std::string Url(const std::string& Path = "/") const;
  void Serve(const TServing& Serving);
  // The targets of the requests answered whole so far, in order; the same after Stop.
  std::vector<std::string> RequestTargets() const;
  std::size_t RequestCount() const { return RequestTargets().size(); }
  // The targets of the requests answered cut short, of those held, and of those dropped, so
  // far, in order.
  std::vector<std::string> CutTargets() const;
  std::vector<std::string> HeldTargets() const;
  std::vector<std::string> DroppedTargets() const;
  // Ends the server and with it every connection; afterwards a connection is refused.
  void Stop() { FServer->Stop(); }

 private:
  std::vector<std::string> Targets(const std::string& Said) const;

  std::unique_ptr<TScratchFolder> FFolder;
  std::string FServingPath;
  std::unique_ptr<TProcess> FServer;
  int FPort = 0;
};
