#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Serves one folder over HTTP/1.1 on 127.0.0.1 (a secure context for a browser, so service
// workers register) on a port the system picks, from a thread of the test process. GET and
// HEAD only; known file types only; nothing outside the folder. Every answer says not to store
// it, so whatever a browser shows while the server is stopped or unreachable came from the
// page's own caches, not the browser's HTTP cache.
class TStaticServer {
 public:
  explicit TStaticServer(std::string Folder);
  TStaticServer(const TStaticServer&) = delete;
  TStaticServer& operator=(const TStaticServer&) = delete;
  ~TStaticServer();

  int Port() const { return FPort; }
  // http://127.0.0.1:PORT followed by Path, which starts with '/'.
  std::string Url(const std::string& Path = "/") const;
  // Every request read so far, answered or refused.
  std::size_t RequestCount() const;
  // The targets of those requests as they came, in order.
  std::vector<std::string> RequestTargets() const;
  // Closes the port and every connection; afterwards a connection is refused.
  void Stop();

  // The type served for a file name, or empty for a name that is not served.
  static std::string ContentType(const std::string& Name);

 private:
  struct TConnection;
  void Run();
  std::string Answer(const std::string& Head, bool& KeepAlive);
  std::string Resolve(const std::string& Target) const;

  std::string FFolder;
  int FListener = -1;
  int FWake[2] = {-1, -1};
  int FPort = 0;
  std::thread FThread;
  mutable std::mutex FMutex;
  std::vector<std::string> FTargets;
};
