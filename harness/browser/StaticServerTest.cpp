#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/WaitUntil.h"
#include "harness/browser/StaticServer.h"

namespace {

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

// Reads what comes until the server closes the connection, or until it has sent Until.
std::string ReadAll(int Socket, const std::string& Until = "") {
  std::string answer;
  pollfd watched{Socket, POLLIN, 0};
  while ((Until.empty() || answer.find(Until) == std::string::npos) &&
         poll(&watched, 1, 5000) > 0) {
    char buffer[65536];
    const ssize_t got = recv(Socket, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

struct TAnswer {
  std::string Head;  // In lower case.
  std::string Body;
  bool Has(const std::string& Line) const { return Head.find(Line + "\r\n") != std::string::npos; }
};

// The server's answer as it came, read apart into its head and its body.
TAnswer Answer(const std::string& Text) {
  const auto end = Text.find("\r\n\r\n");
  TAnswer answer{Text.substr(0, end + 2), end == std::string::npos ? "" : Text.substr(end + 4)};
  std::transform(answer.Head.begin(), answer.Head.end(), answer.Head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer;
}

// One request on a connection of its own, which the server closes after its answer.
TAnswer Get(int Port, const std::string& Target) {
  const int s = Connect(Port);
  const std::string request = "GET " + Target + " HTTP/1.0\r\n\r\n";
  send(s, request.data(), request.size(), MSG_NOSIGNAL);
  const std::string text = ReadAll(s);
  close(s);
  return Answer(text);
}

void Put(const std::string& Path, const std::string& Content) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Content;
}

// A site in <folder>/site and, beside it, a file it must never serve.
struct TSite {
  TScratchFolder Folder{"server-test"};
  std::string Root = Folder.Path() + "/site";
  TSite() {
    Put(Folder.Path() + "/secret.html", "SECRET");
    Put(Root + "/index.html", "<p>home</p>");
    std::filesystem::create_directories(Root + "/empty");
  }
};

}  // namespace

TEST(StaticServer, ServesTheSitesFilesWithTheirTypesAndSaysNotToStoreThem) {
  TSite site;
  const struct {
    std::string Name, Type;
  } files[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"service-worker.js", "text/javascript; charset=utf-8"},
      {"module/glue.mjs", "text/javascript; charset=utf-8"},
      {"rasterline.wasm", "application/wasm"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"data.json", "application/json"},
      {"rasterline.svg", "image/svg+xml"},
      {"rasterline-256.png", "image/png"},
  };
  // Bytes a text-only server would mangle: a NUL, a CR LF, high bytes.
  const std::string content("\0\r\n\xFF\x80 content of ", 17);
  for (const auto& file : files) Put(site.Root + "/" + file.Name, content + file.Name);
  TStaticServer server(site.Root);
  for (const auto& file : files) {
    const TAnswer answer = Get(server.Port(), "/" + file.Name);
    EXPECT_EQ(answer.Head.substr(0, 13), "http/1.1 200 ") << file.Name << answer.Head;
    EXPECT_TRUE(answer.Has("content-type: " + file.Type)) << file.Name << answer.Head;
    EXPECT_TRUE(answer.Has("cache-control: no-store")) << file.Name << answer.Head;
    EXPECT_EQ(answer.Body, content + file.Name) << file.Name;
  }
  EXPECT_EQ(Get(server.Port(), "/").Body, content + "index.html");
}

TEST(StaticServer, TellsEachRequestsTargetInOrder) {
  TSite site;
  TStaticServer server(site.Root);
  Get(server.Port(), "/index.html?v=2");
  Get(server.Port(), "/missing.html");
  Get(server.Port(), "/");
  EXPECT_EQ(server.RequestTargets(),
            (std::vector<std::string>{"/index.html?v=2", "/missing.html", "/"}));
  EXPECT_EQ(server.RequestCount(), 3u);
}

TEST(StaticServer, ServesNothingOutsideTheFolderAndListsNoFolder) {
  TSite site;
  TStaticServer server(site.Root);
  for (const char* target : {"/../secret.html", "/%2e%2e/secret.html", "/empty/", "/empty"}) {
    const TAnswer answer = Get(server.Port(), target);
    EXPECT_EQ(answer.Body.find("SECRET"), std::string::npos) << target;
    EXPECT_EQ(answer.Head.find(" 200 "), std::string::npos) << target << answer.Head;
  }
}

// Two servers are two origins, as a page and a frame of another origin need; a server stopped
// mid-test ends the connections a browser keeps open and refuses new ones at once.
TEST(StaticServer, TwoServeOnTwoPortsAndOneStoppedRefusesEveryConnection) {
  TSite site;
  TStaticServer server(site.Root), other(site.Root);
  EXPECT_NE(server.Port(), other.Port());
  const int open = Connect(server.Port());
  ASSERT_GE(open, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  send(open, request.data(), request.size(), MSG_NOSIGNAL);
  EXPECT_NE(ReadAll(open, "<p>home</p>").find("<p>home</p>"), std::string::npos);

  server.Stop();
  EXPECT_EQ(Connect(server.Port()), -1);
  char byte;
  EXPECT_EQ(recv(open, &byte, 1, 0), 0);
  close(open);
  EXPECT_EQ(server.RequestTargets(), std::vector<std::string>{"/"});
  EXPECT_EQ(Get(other.Port(), "/").Body, "<p>home</p>");
}

// A policy for every answer; a file cut short comes as half of itself with no length, as a
// whole answer to a browser, the connection closed after it, and the other files whole.
TEST(StaticServer, ServesWithAPolicyAndCutsTheFilesNamedShort) {
  TSite site;
  std::string wasm(86938, '\0');
  for (std::size_t i = 0; i < wasm.size(); ++i) wasm[i] = static_cast<char>(i * 7 % 251);
  Put(site.Root + "/rasterline.wasm", wasm);
  TStaticServer server(site.Root, {.Policy = "default-src 'self'"});
  EXPECT_TRUE(Get(server.Port(), "/").Has("content-security-policy: default-src 'self'"));
  EXPECT_EQ(Get(server.Port(), "/rasterline.wasm").Body, wasm);

  server.Serve({.CutShort = {"rasterline.wasm"}});
  for (const char* target : {"/rasterline.wasm", "/rasterline.wasm?v=1"}) {
    // HTTP/1.1, which keeps a connection open after an answer that says how long it is.
    const int s = Connect(server.Port());
    const std::string request = "GET " + std::string(target) + " HTTP/1.1\r\nHost: a\r\n\r\n";
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    const TAnswer answer = Answer(ReadAll(s));
    close(s);
    EXPECT_EQ(answer.Head.substr(0, 13), "http/1.1 200 ") << answer.Head;
    EXPECT_TRUE(answer.Has("content-type: application/wasm")) << answer.Head;
    EXPECT_EQ(answer.Head.find("content-length"), std::string::npos) << answer.Head;
    EXPECT_EQ(answer.Head.find("content-security-policy"), std::string::npos) << answer.Head;
    EXPECT_EQ(answer.Body, wasm.substr(0, wasm.size() / 2)) << target;
  }
  EXPECT_EQ(Get(server.Port(), "/").Body, "<p>home</p>");
  EXPECT_EQ(server.CutTargets(),
            (std::vector<std::string>{"/rasterline.wasm", "/rasterline.wasm?v=1"}));
  EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/", "/rasterline.wasm", "/"}));
}

// A held request is told as held and gets nothing back, however long it waits; once the server
// no longer holds, it is answered.
TEST(StaticServer, HoldsEveryRequestUnansweredUntilToldOtherwise) {
  TSite site;
  TStaticServer server(site.Root, {.Hold = true});
  const int held = Connect(server.Port());
  ASSERT_GE(held, 0);
  const std::string request = "GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n";
  send(held, request.data(), request.size(), MSG_NOSIGNAL);
  ASSERT_TRUE(
      WaitUntil([&] { return server.HeldTargets().size() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(server.HeldTargets(), std::vector<std::string>{"/index.html"});
  pollfd watched{held, POLLIN, 0};
  EXPECT_EQ(poll(&watched, 1, 0), 0);

  EXPECT_EQ(server.RequestTargets(), std::vector<std::string>{});

  server.Serve({});
  EXPECT_EQ(Answer(ReadAll(held, "<p>home</p>")).Body, "<p>home</p>");
  close(held);
  EXPECT_EQ(server.RequestTargets(), std::vector<std::string>{"/index.html"});
}

// Down, every request's connection is closed unanswered at once.
TEST(StaticServer, DownDropsEveryRequestUnanswered) {
  TSite site;
  TStaticServer server(site.Root, {.Down = true});
  EXPECT_EQ(Get(server.Port(), "/index.html").Head, "");
  EXPECT_EQ(server.DroppedTargets(), std::vector<std::string>{"/index.html"});
  server.Serve({});
  EXPECT_EQ(Get(server.Port(), "/").Body, "<p>home</p>");
  EXPECT_EQ(server.RequestTargets(), std::vector<std::string>{"/"});
}
