#include "harness/browser/Firefox.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "harness/browser/BrowserError.h"

using nlohmann::json;

namespace {

constexpr auto StartTimeout = std::chrono::seconds(30);
const std::string ListeningLine = "WebDriver BiDi listening on ws://";

}  // namespace

std::string TFirefox::Executable() {
  return FindBrowser("RASTERLINE_FIREFOX", {"firefox-esr", "firefox"});
}

std::string TFirefox::Preferences() {
  // Everything Firefox would fetch by itself is turned off: on a machine without a network it
  // would only fail, and anywhere it would make a test depend on the outside.
  return R"(// Written for one test run; removed with the profile.
// Updates of the browser, its add-ons, search engines and system add-ons.
user_pref("app.update.disabledForTesting", true);
user_pref("app.update.auto", false);
user_pref("app.update.checkInstallTime", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.systemAddon.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("extensions.blocklist.enabled", false);
user_pref("extensions.autoDisableScopes", 0);
user_pref("extensions.enabledScopes", 5);
user_pref("extensions.installDistroAddons", false);
user_pref("browser.search.update", false);
user_pref("media.gmp-manager.updateEnabled", false);
user_pref("media.gmp-gmpopenh264.enabled", false);
user_pref("media.gmp-widevinecdm.enabled", false);
user_pref("browser.translations.enable", false);
user_pref("browser.ml.enable", false);
// Telemetry, health reports and the crash reporter's submissions.
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("toolkit.telemetry.archive.enabled", false);
user_pref("toolkit.telemetry.server", "data:,");
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.dataSubmissionPolicyBypassNotification", true);
user_pref("browser.crashReports.unsubmittedCheck.autoSubmit2", false);
user_pref("browser.ping-centre.telemetry", false);
user_pref("browser.newtabpage.activity-stream.feeds.telemetry", false);
user_pref("browser.newtabpage.activity-stream.telemetry", false);
// Studies, experiments and remote settings.
user_pref("app.normandy.enabled", false);
user_pref("app.normandy.api_url", "");
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("messaging-system.rsexperimentloader.enabled", false);
user_pref("services.settings.server", "data:,#remote-settings-dummy/v1");
user_pref("security.remote_settings.crlite_filters.enabled", false);
user_pref("security.remote_settings.intermediates.enabled", false);
// Captive portal and connectivity checks, DNS over HTTPS, push, geolocation.
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.trr.mode", 5);
user_pref("doh-rollout.disable-heuristics", true);
user_pref("dom.push.connection.enabled", false);
user_pref("geo.provider.network.url", "");
user_pref("browser.region.network.url", "");
user_pref("browser.region.update.enabled", false);
user_pref("network.sntp.pools", "");
// Safe browsing lists and lookups.
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.safebrowsing.downloads.remote.enabled", false);
user_pref("browser.safebrowsing.blockedURIs.enabled", false);
user_pref("browser.safebrowsing.provider.google.updateURL", "");
user_pref("browser.safebrowsing.provider.google4.updateURL", "");
user_pref("browser.safebrowsing.provider.mozilla.updateURL", "");
// Speculative connections and prefetching, certificate status checks.
user_pref("network.prefetch-next", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.predictor.enabled", false);
user_pref("network.http.speculative-parallel-limit", 0);
user_pref("browser.urlbar.speculativeConnect.enabled", false);
user_pref("browser.places.speculativeConnect.enabled", false);
user_pref("browser.urlbar.suggest.searches", false);
user_pref("security.OCSP.enabled", 0);
// First-run, welcome and new-tab pages, and what they would fetch.
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.homepage", "about:blank");
user_pref("browser.startup.page", 0);
user_pref("startup.homepage_welcome_url", "about:blank");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("trailhead.firstrun.didSeeAboutWelcome", true);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.newtabpage.activity-stream.showSponsoredTopSites", false);
user_pref("browser.topsites.contile.enabled", false);
user_pref("browser.pagethumbnails.capturing_disabled", true);
user_pref("extensions.pocket.enabled", false);
user_pref("identity.fxaccounts.enabled", false);
user_pref("browser.discovery.enabled", false);
// No restored sessions or safe-mode prompts after a browser was killed.
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("toolkit.startup.max_resumed_crashes", -1);
)";
}

TFirefox::TFirefox(const std::vector<std::string>& ExtraArguments, const std::string& XDisplay) {
  const std::string program = Executable();
  if (program.empty())
    throw TBrowserError("no Firefox: install firefox-esr or set RASTERLINE_FIREFOX");
  FFolder = std::make_unique<TScratchFolder>("firefox");
  FProfile = FFolder->Path() + "/profile";
  std::filesystem::create_directory(FProfile);
  {
    std::ofstream preferences(FProfile + "/user.js");
    preferences << Preferences();
    if (!preferences.flush()) throw TBrowserError("cannot write " + FProfile + "/user.js");
  }

  std::vector<std::string> arguments = {program, "--remote-debugging-port=0", "-no-remote",
                                        "-profile", FProfile};
  if (XDisplay.empty()) arguments.insert(arguments.begin() + 1, "--headless");
  arguments.insert(arguments.end(), ExtraArguments.begin(), ExtraArguments.end());
  TBrowserProcess::TOptions options;
  options.Arguments = arguments;
  // Firefox keeps crash reports and caches under the home folder whatever the profile, so its
  // home is the temporary folder too; it knows no display or session bus to reach.
  options.Environment = {{"HOME", FFolder->Path()},
                         {"XDG_CONFIG_HOME", FFolder->Path() + "/config"},
                         {"XDG_CACHE_HOME", FFolder->Path() + "/cache"},
                         {"MOZ_CRASHREPORTER_DISABLE", "1"},
                         // Connections to anything but this machine are refused outright, and
                         // remote settings, which ignore their preference in release builds
                         // otherwise, stay off.
                         {"MOZ_DISABLE_NONLOCAL_CONNECTIONS", "1"},
                         {"MOZ_REMOTE_SETTINGS_DISABLED", "1"},
                         {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                         {"DISPLAY", XDisplay.empty() ? std::nullopt : std::optional(XDisplay)},
                         {"WAYLAND_DISPLAY", std::nullopt}};
  options.OrphanedFolder = FFolder->Path();
  FProcess = std::make_unique<TBrowserProcess>(options);

  // Port 0 lets the system pick a free port; Firefox says which on its standard error.
  const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
  std::string host;
  while (FPort == 0) {
    const std::string output = FProcess->Output(1 << 20);
    if (const auto at = output.find(ListeningLine); at != std::string::npos) {
      const auto end = output.find('\n', at);
      if (end != std::string::npos) {
        const std::string address =
            output.substr(at + ListeningLine.size(), end - at - ListeningLine.size());
        const auto colon = address.rfind(':');
        if (colon == std::string::npos) throw TBrowserError("Firefox said: " + output);
        host = address.substr(0, colon);
        // An IPv6 address comes in brackets, which name resolution does not take.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
          host = host.substr(1, host.size() - 2);
        FPort = std::stoi(address.substr(colon + 1));
        break;
      }
    }
    if (FProcess->Exited()) throw TBrowserError("Firefox ended at its start:\n" + output);
    if (std::chrono::steady_clock::now() > deadline)
      throw TBrowserError("Firefox did not open its WebDriver BiDi port:\n" + output);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  FConnection = std::make_unique<TBidiConnection>(host, FPort, StartTimeout);
  FConnection->SetDiagnostics([this] { return "Firefox said:\n" + FProcess->Output(); });
  const json session = FConnection->Send("session.new", {{"capabilities", json::object()}});
  FVersion = session.value("capabilities", json::object()).value("browserVersion", "");
  FConnection->SetTimeout(std::chrono::seconds(10));
}

TFirefox::~TFirefox() {
  FConnection.reset();
  FProcess.reset();
  FFolder.reset();
}

TBidiContext TFirefox::FirstTab() {
  const json tree = Connection().Send("browsingContext.getTree", {{"maxDepth", 0}});
  const json& contexts = tree.at("contexts");
  if (contexts.empty()) throw TBrowserError("Firefox has no tab");
  return TBidiContext(Connection(), contexts[0].at("context"));
}

TBidiContext TFirefox::NewTab() {
  const json created = Connection().Send("browsingContext.create", {{"type", "tab"}});
  return TBidiContext(Connection(), created.at("context"));
}
