/*
 * Tests the static server from outside, over real loopback connections. Each test writes a TSite
 * to disk, starts a server on its Root and sends raw request text. Exchange carries most requests,
 * and Parse splits its result into status, headers and body. Because Exchange reads until the
 * server closes, a request that leaves the connection open would cost it a two-second wait; Get
 * therefore asks for a close. Tests that need a connection to stay open call Connect directly.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/harness/Process.h"
#include "tests/harness/browser/StaticServer.h"

namespace {

// Returns a blocking socket that the caller must close, or -1 when connecting fails, which the
// stop test uses as its sign of a refused connection.
int Connect(int Port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(Port));
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Sends Request as it stands and reads everything until the server closes the connection
// (or two seconds pass without a byte).
std::string Exchange(int Port, const std::string& Request) {
  const int s = Connect(Port);
  if (s < 0) return "";
  send(s, Request.data(), Request.size(), MSG_NOSIGNAL);
  std::string answer;
  for (;;) {
    pollfd watched{s, POLLIN, 0};
    if (poll(&watched, 1, 2000) <= 0) break;
    char buffer[4096];
    const ssize_t got = recv(s, buffer, sizeof buffer, 0);
    // 0 is the server's orderly close, the usual end of this loop.
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(s);
  return answer;
}

// Status stays 0 when there was no complete HTTP/1.1 answer, so a failed exchange cannot pass for
// any expected status.
struct TAnswer {
  int Status = 0;
  std::map<std::string, std::string> Headers;  // Names in lower case.
  std::string Body;
};

TAnswer Parse(const std::string& Text) {
  TAnswer answer;
  const auto end = Text.find("\r\n\r\n");
  if (Text.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return answer;
  // "HTTP/1.1 " is 9 characters long, so the three digits of the code start at index 9.
  answer.Status = std::stoi(Text.substr(9, 3));
  std::size_t line = Text.find("\r\n") + 2;
  // The line break after the last header is the one found at end, so line then becomes end + 2 and
  // the loop stops before the body.
  while (line < end) {
    const auto next = Text.find("\r\n", line);
    const std::string header = Text.substr(line, next - line);
    const auto colon = header.find(':');
    std::string name = header.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.Headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
    line = next + 2;
  }
  answer.Body = Text.substr(end + 4);
  return answer;
}

TAnswer Get(int Port, const std::string& Target, const std::string& Method = "GET") {
  return Parse(Exchange(
      Port, Method + " " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
}

// Makes missing parent folders first. The temporary stream is flushed and closed at the end of its
// statement, so the file is complete before a server reads it.
void Put(const std::string& Path, const std::string& Content) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Content;
}

// A site in <folder>/site and, beside it, files it must never serve.
struct TSite {
  // Must stay declared before Root, whose initializer uses it.
  TScratchFolder Folder{"server-test"};
  std::string Root = Folder.Path() + "/site";
  TSite() {
    Put(Folder.Path() + "/secret.html", "SECRET");
    Put(Root + "/index.html", "<!doctype html><p>home</p>");
    Put(Root + "/sub/page.html", "<p>sub</p>");
    Put(Root + "/notes.txt", "plain text is not served");
    std::filesystem::create_symlink(Folder.Path() + "/secret.html", Root + "/link.html");
  }
};

}  // namespace

TEST(StaticServer, ServesEachKnownTypeWithItsType) {
  TSite site;
  const std::map<std::string, std::string> types = {
      {"a.html", "text/html; charset=utf-8"},
      {"a.js", "text/javascript; charset=utf-8"},
      {"a.mjs", "text/javascript; charset=utf-8"},
      {"a.css", "text/css; charset=utf-8"},
      {"a.wasm", "application/wasm"},
      {"a.json", "application/json"},
      {"a.webmanifest", "application/manifest+json"},
      {"a.svg", "image/svg+xml"},
      {"a.png", "image/png"},
      {"a.ico", "image/x-icon"},
      {"UPPER.HTML", "text/html; charset=utf-8"},
  };
  // Bytes a text-only server would mangle: a NUL, a CR LF, high bytes.
  const std::string content("\0\r\n\xFF\x80 content", 14);
  // The name is appended to make each body different, so an answer with another file's content
  // would be noticed.
  for (const auto& [name, type] : types) Put(site.Root + "/deep/er/" + name, content + name);
  TStaticServer server(site.Root);
  for (const auto& [name, type] : types) {
    TAnswer answer = Get(server.Port(), "/deep/er/" + name);
    EXPECT_EQ(answer.Status, 200) << name;
    EXPECT_EQ(answer.Headers["content-type"], type) << name;
    EXPECT_EQ(answer.Body, content + name) << name;
    // content is 14 bytes long, with the length passed explicitly because its leading NUL would
    // end a plain C string. For a.js the header must say 14 + 4 = 18.
    EXPECT_EQ(answer.Headers["content-length"], std::to_string(content.size() + name.size()));
    EXPECT_EQ(answer.Headers["cache-control"], "no-store") << name;
  }
  // Each Get sent one request on a connection of its own, so the count must equal the number of
  // files.
  EXPECT_EQ(server.RequestCount(), types.size());
}

TEST(StaticServer, AnswersTheFolderIndexQueriesAndHead) {
  TSite site;
  TStaticServer server(site.Root);
  EXPECT_EQ(Get(server.Port(), "/").Body, "<!doctype html><p>home</p>");
  EXPECT_EQ(Get(server.Port(), "/index.html?v=2#top").Status, 200);
  // %2E is an encoded dot, so this names page.html.
  EXPECT_EQ(Get(server.Port(), "/sub/page%2Ehtml").Body, "<p>sub</p>");
  TAnswer head = Get(server.Port(), "/sub/page.html", "HEAD");
  EXPECT_EQ(head.Status, 200);
  // The body "<p>sub</p>" has 10 bytes: HEAD must report that length and still send none of them.
  EXPECT_EQ(head.Headers["content-length"], "10");
  EXPECT_EQ(head.Body, "");
}

TEST(StaticServer, RefusesWhatItDoesNotServe) {
  TSite site;
  TStaticServer server(site.Root);
  // The targets are sent exactly as written, with no client library to tidy them first. They reach
  // a refusal by different routes: dot segments, plain or encoded, fail when the decoded path is
  // split; a backslash, a NUL or a bad escape fails in decoding; a target without a leading slash
  // fails at the start. The last one is the secret's real path on disk, which the server looks up
  // beneath Root.
  const struct {
    std::string Target;
    int Status;
  } cases[] = {
      {"/missing.html", 404},
      {"/notes.txt", 404},  // Exists, but of no type served.
      {"/sub", 404},        // A folder, named without its slash.
      {"/sub/", 404},       // A folder without an index.
      {"/../secret.html", 404},
      {"/sub/../../secret.html", 404},
      {"/%2e%2e/secret.html", 404},
      {"/%2E%2E%2Fsecret.html", 404},
      {"/sub/%2e%2e/%2e%2e/secret.html", 404},
      {"/.%2e/secret.html", 404},
      {"/./index.html", 404},
      {"//secret.html", 404},
      {"/..%5csecret.html", 404},
      {"/index.html%00.png", 404},
      {"/%zz.html", 404},
      {"/%2", 404},
      {"/link.html", 404},  // A link inside the folder to a file outside it.
      {"secret.html", 404},
      {"http://127.0.0.1/../secret.html", 404},
      {site.Folder.Path() + "/secret.html", 404},
  };
  for (const auto& c : cases) {
    TAnswer answer = Get(server.Port(), c.Target);
    EXPECT_EQ(answer.Status, c.Status) << c.Target;
    // A refusal must not carry the secret in its body either.
    EXPECT_EQ(answer.Body.find("SECRET"), std::string::npos) << c.Target;
  }
  // The file exists, so it is the method alone that is refused.
  EXPECT_EQ(Get(server.Port(), "/index.html", "POST").Status, 405);
  // The first request line has no version, the second an unknown version and a fourth word. The
  // server ends the connection after a 400, so neither needs a Connection header.
  EXPECT_EQ(Parse(Exchange(server.Port(), "GET /index.html\r\n\r\n")).Status, 400);
  EXPECT_EQ(Parse(Exchange(server.Port(), "GET /index.html HTTP/2 extra\r\n\r\n")).Status, 400);
}

TEST(StaticServer, KeepsConnectionsOpenAndServesOthersMeanwhile) {
  TSite site;
  TStaticServer server(site.Root);
  // A connection that never sends anything, as a browser's preconnect may, blocks nobody.
  const int idle = Connect(server.Port());
  ASSERT_GE(idle, 0);
  // Two requests in one write on one connection, the second closing it: two answers.
  const std::string answers =
      Exchange(server.Port(),
               "GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n"
               "GET /sub/page.html HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  // Starting at 1 skips the first answer's own status line at 0; with only one answer the result
  // is npos.
  const auto second = answers.find("HTTP/1.1 200", 1);
  ASSERT_NE(second, std::string::npos) << answers;
  // Parse takes everything after the blank line as the body, so the first answer must be cut where
  // the second begins.
  EXPECT_EQ(Parse(answers.substr(0, second)).Body, "<!doctype html><p>home</p>");
  EXPECT_EQ(Parse(answers.substr(second)).Body, "<p>sub</p>");
  // The idle connection sent no request and so adds no target.
  EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/index.html", "/sub/page.html"}));
  close(idle);
}

TEST(StaticServer, RefusesConnectionsOnceStopped) {
  TSite site;
  TStaticServer server(site.Root);
  // A connection kept open after an answer, as a browser keeps it.
  const int open = Connect(server.Port());
  ASSERT_GE(open, 0);
  // An HTTP/1.1 request without a Connection header leaves the connection open, so Exchange would
  // wait here for a close that does not come.
  const std::string request = "HEAD / HTTP/1.1\r\nHost: a\r\n\r\n";
  send(open, request.data(), request.size(), MSG_NOSIGNAL);
  std::string head;
  char buffer[512];
  // The answer to HEAD has no body, so it is complete at the blank line, which may take more than
  // one recv to arrive.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t got = recv(open, buffer, sizeof buffer, 0);
    ASSERT_GT(got, 0);
    head.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(Parse(head).Status, 200);

  server.Stop();
  // Port() keeps its number after the stop, so this tries the very port that was served before.
  EXPECT_EQ(Connect(server.Port()), -1);
  EXPECT_EQ(recv(open, buffer, sizeof buffer, 0), 0);  // Closed by the stop.
  close(open);
  // A second call must be harmless, and the request log must stay readable after it.
  server.Stop();
  EXPECT_EQ(server.RequestCount(), 1u);
}
