#include "tests/e2e-web/PageSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "harness/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;

const std::string Site = std::filesystem::absolute(RASTERLINE_WEB_SITE).string();
const std::string OnePage = std::filesystem::absolute(RASTERLINE_WEB_PAGE).string();

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
  if (!out.flush()) throw std::runtime_error("cannot write " + Path);
}

json WhenAnswered(TPageDriver& Driver, const std::string& Expression) {
  try {
    return Driver.Evaluate(Expression);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The reload waits for the answer to be on its way.
std::string RevisitFor(TPageDriver& Driver) {
  Driver.Evaluate(
      "delete document.documentElement.dataset.ready; setTimeout(() => location.reload())");
  json ready;
  WaitUntil(
      [&] {
        ready = WhenAnswered(Driver,
                             "document.readyState === 'complete' && "
                             "(document.documentElement.dataset.ready ?? '')");
        return ready == "true" || ready == "false";
      },
      30s);
  return ready.is_string() ? ready.get<std::string>() : ready.dump();
}

void Revisit(TPageDriver& Driver) {
  RevisitFor(Driver);
  Driver.WaitUntilReady();
}

void ExpectSays(TPageDriver& Driver, const std::string& Sentence) {
  EXPECT_EQ(Driver.Evaluate("document.documentElement.dataset.ready"), "false");
  EXPECT_EQ(Driver.Evaluate("document.body.innerText.trim()"), Sentence);
  EXPECT_EQ(Driver.Evaluate("[...document.body.children].map((e) => e.localName)"), json({"p"}));
  EXPECT_EQ(Driver.Evaluate("getComputedStyle(document.body.firstElementChild).fontFamily"),
            "system-ui, sans-serif");
  EXPECT_EQ(Driver.Evaluate("getComputedStyle(document.body.firstElementChild).visibility"),
            "visible");
}

bool WaitForTheWorker(TPageDriver& Driver) {
  return Driver.Evaluate(R"js(navigator.serviceWorker.ready.then(() => new Promise((resolve) => {
    const check = () => navigator.serviceWorker.controller ? resolve(true) : setTimeout(check, 5);
    check();
  })))js") == true;
}

TPreparedPage::TPreparedPage(const std::string& Folder, const TServing& Serving)
    : Server(Folder, Serving), Page(Browser.NewPage()) {
  Page.Send("Runtime.enable");
  Page.Send("Network.enable");
}

void TPreparedPage::Open() { Page.Send("Page.navigate", {{"url", Server.Url("/")}}); }

bool TPreparedPage::WaitForReady(const std::string& State) {
  return WaitUntil(
      [&] {
        try {
          return Evaluate("document.documentElement.dataset.ready ?? ''") == State;
        } catch (const std::exception&) {
          return false;  // The document is still being replaced.
        }
      },
      30s);
}

TSiteCopy::TSiteCopy() : Folder("rasterline-site"), Path(Folder.Path() + "/site") {
  std::filesystem::copy(Site, Path, std::filesystem::copy_options::recursive);
}

void TSiteCopy::Replace(const std::string& File, const std::string& Pattern,
                        const std::string& Replacement) {
  const std::string text = ReadFile(Path + "/" + File);
  const std::regex pattern(Pattern);
  if (!std::regex_search(text, pattern)) throw std::runtime_error(File + " has no " + Pattern);
  WriteFile(Path + "/" + File, std::regex_replace(text, pattern, Replacement,
                                                  std::regex_constants::format_first_only));
}

std::string TSiteCopy::Address(const std::string& File) const {
  const std::string page = ReadFile(Path + "/index.html");
  std::smatch found;
  if (!std::regex_search(
          page, found,
          std::regex(std::regex_replace(File, std::regex("\\."), "\\.") + "\\?[0-9a-f]{16}")))
    throw std::runtime_error("the page asks for no " + File);
  return found.str();
}

namespace {

std::string Sha256(const std::string& Path) {
  const TCommandResult result = RunCommand({RequiredProgram("sha256sum"), Path}, {}, 10s);
  if (!result.Succeeded()) throw std::runtime_error("sha256sum " + Path + ": " + result.Describe());
  return result.Output.substr(0, 64);
}

}  // namespace

void TSiteCopy::Publish(const std::string& Release) {
  const std::string workerPath = Path + "/service-worker.js";
  std::string worker = ReadFile(workerPath);
  const std::regex entry(R"(\['([^'?]+)(\?[^']*)?', \d+, '[0-9a-f]{64}'\])");
  std::string published;
  auto from = worker.cbegin();
  for (std::sregex_iterator i(worker.cbegin(), worker.cend(), entry), end; i != end; ++i) {
    const std::string name = (*i)[1] == "./" ? "index.html" : (*i)[1].str();
    const std::string file = Path + "/" + name;
    published.append(from, (*i)[0].first);
    published += "['" + (*i)[1].str() + (*i)[2].str() + "', " +
                 std::to_string(std::filesystem::file_size(file)) + ", '" + Sha256(file) + "']";
    from = (*i)[0].second;
  }
  published.append(from, worker.cend());
  const std::regex name(R"(Prefix \+ '[^']*')");
  if (!std::regex_search(published, name)) throw std::runtime_error("the worker names no release");
  WriteFile(workerPath, std::regex_replace(published, name, "Prefix + '" + Release + "'"));
}
