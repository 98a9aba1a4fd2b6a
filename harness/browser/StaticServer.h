#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"

// Serves one folder over HTTP on 127.0.0.1 (a secure context for a browser, so service workers
// register) on a port the system picks: Python's http.server in a child process, with the
// site's file types and every answer saying not to store it, so that whatever a browser shows
// while the server is stopped came from the page's own caches. Two servers are two origins.
class TStaticServer {
 public:
  // Throws TBrowserError when there is no such folder or the server does not start.
  explicit TStaticServer(const std::string& Folder);

  int Port() const { return FPort; }
  // http://127.0.0.1:PORT followed by Path, which starts with '/'.
  std::string Url(const std::string& Path = "/") const;
  // The targets of the requests answered so far, in order; the same after Stop.
  std::vector<std::string> RequestTargets() const;
  std::size_t RequestCount() const { return RequestTargets().size(); }
  // Ends the server and with it every connection; afterwards a connection is refused.
  void Stop() { FServer->Stop(); }

 private:
  std::unique_ptr<TProcess> FServer;
  int FPort = 0;
};
