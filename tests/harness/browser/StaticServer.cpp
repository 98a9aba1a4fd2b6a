/*
 * Runs a small HTTP server on one background thread that polls a wake pipe, a listening socket and
 * its client sockets. Bytes read from a client gather in its In buffer; each whole head goes
 * through Answer, which logs the target, finds the file with Resolve and returns a response that
 * is queued in Out. The log is read by callers while the thread appends to it, hence FMutex. The
 * constructor sets up sockets and pipe before it starts the thread, and Stop joins the thread
 * before it closes them.
 */
#include "tests/harness/browser/StaticServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "tests/harness/browser/BrowserError.h"

namespace {

// Bounds how much of an unfinished head is buffered; Run checks it only while no blank line has
// come.
constexpr std::size_t HeadLimit = 16 * 1024;

std::string Lower(std::string Text) {
  // tolower is defined for unsigned char values and EOF, so a char with its high bit set must not
  // reach it as a negative number.
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path; false for a broken escape or one that decodes to a character no
// served name holds.
bool DecodePath(const std::string& In, std::string& Out) {
  Out.clear();
  for (std::size_t i = 0; i < In.size(); ++i) {
    char c = In[i];
    if (c == '%') {
      // Both digits must be there: in "/%2" the % is at 1 and 1 + 2 reaches the size 3, so it is
      // refused, while "/%2e" has size 4 and passes.
      if (i + 2 >= In.size()) return false;
      const int high = HexDigit(In[i + 1]), low = HexDigit(In[i + 2]);
      if (high < 0 || low < 0) return false;
      // %2E gives 2 * 16 + 14 = 46, a dot. The result is not decoded again, so %252E yields the
      // text %2E.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0' || c == '\\') return false;
    Out += c;
  }
  return true;
}

std::string Status(int Code) {
  switch (Code) {
    case 200:
      return "200 OK";
    case 400:
      return "400 Bad Request";
    case 404:
      return "404 Not Found";
    case 405:
      return "405 Method Not Allowed";
    case 431:
      return "431 Request Header Fields Too Large";
    default:
      return "500 Internal Server Error";
  }
}

// Content-Length gives the size of Body even when WithBody is false, so a HEAD answer has the
// headers of the matching GET.
std::string Response(int Code, const std::string& Type, const std::string& Body, bool WithBody,
                     bool KeepAlive) {
  std::ostringstream out;
  out << "HTTP/1.1 " << Status(Code) << "\r\n"
      << "Content-Type: " << Type << "\r\n"
      << "Content-Length: " << Body.size() << "\r\n"
      << "Cache-Control: no-store\r\n"
      << "X-Content-Type-Options: nosniff\r\n";
  if (Code == 405) out << "Allow: GET, HEAD\r\n";
  out << "Connection: " << (KeepAlive ? "keep-alive" : "close") << "\r\n\r\n";
  if (WithBody) out << Body;
  return out.str();
}

}  // namespace

// Owns its socket. Run holds connections by pointer because a copy of this struct would close the
// same descriptor a second time.
struct TStaticServer::TConnection {
  int Socket = -1;
  std::string In, Out;
  bool CloseAfterWrite = false;
  ~TConnection() {
    if (Socket >= 0) close(Socket);
  }
};

TStaticServer::TStaticServer(std::string Folder) {
  std::error_code error;
  // With links and dot segments resolved here, Resolve can compare the folder as a text prefix of
  // canonical file paths.
  FFolder = std::filesystem::canonical(Folder, error).string();
  if (error || !std::filesystem::is_directory(FFolder))
    throw TBrowserError("no folder to serve at " + Folder);

  FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname below writes the chosen port back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (FListener < 0 ||
      bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(FListener, 64) != 0 ||
      getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    // errno is read before close can change it. A constructor that throws gets no destructor call,
    // so the listener has to be closed here.
    const std::string reason = std::strerror(errno);
    if (FListener >= 0) close(FListener);
    throw TBrowserError("cannot listen on 127.0.0.1: " + reason);
  }
  FPort = ntohs(address.sin_port);
  FThread = std::thread([this] { Run(); });
}

TStaticServer::~TStaticServer() { Stop(); }

std::string TStaticServer::Url(const std::string& Path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + Path;
}

std::size_t TStaticServer::RequestCount() const {
  std::lock_guard lock(FMutex);
  return FTargets.size();
}

std::vector<std::string> TStaticServer::RequestTargets() const {
  std::lock_guard lock(FMutex);
  return FTargets;
}

void TStaticServer::Stop() {
  // A joined thread is no longer joinable, so a repeated Stop, such as the destructor's, returns
  // at once.
  if (!FThread.joinable()) return;
  const char wake = 1;
  // Run polls without a timeout; this byte is what wakes it so that join can return. Its
  // connections are destroyed, and their sockets closed, as Run returns.
  [[maybe_unused]] auto written = write(FWake[1], &wake, 1);
  FThread.join();
  close(FListener);
  close(FWake[0]);
  close(FWake[1]);
  FListener = FWake[0] = FWake[1] = -1;
}

std::string TStaticServer::ContentType(const std::string& Name) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
  };
  const auto dot = Name.rfind('.');
  // The dot must be in the last path component: "/a.b/file" has no extension there and gets no
  // type.
  if (dot == std::string::npos || Name.find('/', dot) != std::string::npos) return "";
  const auto found = types.find(Lower(Name.substr(dot)));
  return found == types.end() ? "" : found->second;
}

// The file a request target names inside the folder, or empty when it names none: the target
// must be a path from the root, each of its segments a plain name (no "." or "..", no empty
// segment, also when percent-encoded), and the file, links followed, must lie in the folder.
std::string TStaticServer::Resolve(const std::string& Target) const {
  // The query is cut off before decoding, so an encoded %3F stays part of the file name.
  std::string path = Target.substr(0, Target.find_first_of("?#"));
  std::string decoded;
  if (path.empty() || path[0] != '/' || !DecodePath(path, decoded)) return "";
  // decoded holds at least the leading slash here, so back() is valid; "/" becomes "/index.html".
  if (decoded.back() == '/') decoded += "index.html";
  std::filesystem::path file = FFolder;
  std::stringstream segments(decoded.substr(1));
  std::string segment;
  // Splitting comes after decoding, so %2F separates segments like a plain slash and "/%2e%2e/x"
  // shows its ".." here.
  while (std::getline(segments, segment, '/')) {
    if (segment.empty() || segment == "." || segment == "..") return "";
    file /= segment;
  }
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(file, error);
  if (error || !std::filesystem::is_regular_file(real, error)) return "";
  const std::string text = real.string();
  // The character after the prefix must be a slash: for the folder /srv/site, the file
  // /srv/site2/a.html shares the prefix but lies outside.
  if (text.compare(0, FFolder.size(), FFolder) != 0 || text.size() <= FFolder.size() ||
      text[FFolder.size()] != '/')
    return "";
  return text;
}

std::string TStaticServer::Answer(const std::string& Head, bool& KeepAlive) {
  std::istringstream lines(Head);
  std::string requestLine;
  std::getline(lines, requestLine);
  if (!requestLine.empty() && requestLine.back() == '\r') requestLine.pop_back();
  std::istringstream words(requestLine);
  std::string method, target, version, extra;
  words >> method >> target >> version;
  {
    // Logged before any check, so malformed and refused requests are counted too.
    std::lock_guard lock(FMutex);
    FTargets.push_back(target);
  }
  // HTTP/1.1 keeps the connection by default, HTTP/1.0 only when a Connection header says
  // keep-alive.
  KeepAlive = version == "HTTP/1.1";
  std::string line;
  while (std::getline(lines, line)) {
    const std::string header = Lower(line);
    if (header.rfind("connection:", 0) == 0) {
      if (header.find("close") != std::string::npos) KeepAlive = false;
      if (header.find("keep-alive") != std::string::npos) KeepAlive = true;
    }
  }
  const std::string text = "text/plain; charset=utf-8";
  if (method.empty() || target.empty() || (version != "HTTP/1.1" && version != "HTTP/1.0") ||
      (words >> extra)) {
    KeepAlive = false;
    return Response(400, text, "bad request\n", true, false);
  }
  if (method != "GET" && method != "HEAD")
    return Response(405, text, "GET or HEAD only\n", true, KeepAlive);
  const bool withBody = method == "GET";
  const std::string file = Resolve(target);
  const std::string type = file.empty() ? "" : ContentType(file);
  if (type.empty()) return Response(404, text, "not found\n", withBody, KeepAlive);
  std::ifstream stream(file, std::ios::binary);
  std::stringstream body;
  body << stream.rdbuf();
  // Catches a file that could not be opened. An empty file sets the fail bit on body, not on
  // stream, and is served with length 0.
  if (!stream) return Response(404, text, "not found\n", withBody, KeepAlive);
  return Response(200, type, body.str(), withBody, KeepAlive);
}

void TStaticServer::Run() {
  std::vector<std::unique_ptr<TConnection>> connections;
  for (;;) {
    std::vector<pollfd> watched = {{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
    // While answers are pending a connection is watched for writing alone, so no further request
    // is read from it until they are sent.
    for (const auto& c : connections)
      watched.push_back({c->Socket, static_cast<short>(c->Out.empty() ? POLLIN : POLLOUT), 0});
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents) return;
    if (watched[1].revents & POLLIN) {
      // The listener is non-blocking, so accept4 fails once the queue is empty instead of stalling
      // the other connections.
      for (;;) {
        const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) break;
        auto connection = std::make_unique<TConnection>();
        connection->Socket = client;
        connections.push_back(std::move(connection));
      }
    }
    // Entry i belongs to connections[i - 2]. Connections accepted just above lie past the watched
    // range, and closed ones are erased only after this loop, so the pairing holds.
    for (std::size_t i = 2; i < watched.size(); ++i) {
      TConnection& c = *connections[i - 2];
      const short events = watched[i].revents;
      if (!events) continue;
      if (!c.Out.empty()) {
        const ssize_t sent = send(c.Socket, c.Out.data(), c.Out.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
          c.CloseAfterWrite = true;
          c.Out.clear();
        } else if (sent > 0) {
          c.Out.erase(0, static_cast<std::size_t>(sent));
        }
        // The descriptor stays open after the shutdown; a later recv that returns 0 leads to the
        // branch that closes it.
        if (c.Out.empty() && c.CloseAfterWrite) shutdown(c.Socket, SHUT_RDWR);
        continue;
      }
      char buffer[8192];
      const ssize_t got = recv(c.Socket, buffer, sizeof buffer, 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        c.CloseAfterWrite = true;
        shutdown(c.Socket, SHUT_RDWR);
        close(c.Socket);
        c.Socket = -1;
        continue;
      }
      if (got > 0) c.In.append(buffer, static_cast<std::size_t>(got));
      // Requests without a body only: each head is answered as soon as it is whole.
      for (;;) {
        const auto end = c.In.find("\r\n\r\n");
        if (end == std::string::npos) {
          if (c.In.size() > HeadLimit) {
            c.Out += Response(431, "text/plain; charset=utf-8", "too large\n", true, false);
            c.CloseAfterWrite = true;
            c.In.clear();
          }
          break;
        }
        bool keepAlive = false;
        c.Out += Answer(c.In.substr(0, end), keepAlive);
        // One read may bring several heads. Each is removed with its 4-byte separator, and the
        // loop answers the next into the same Out, in order.
        c.In.erase(0, end + 4);
        if (!keepAlive) {
          c.CloseAfterWrite = true;
          c.In.clear();
          break;
        }
      }
    }
    std::erase_if(connections, [](const auto& c) { return c->Socket < 0; });
  }
}
