#include "harness/x11/Openbox.h"

#include <stdexcept>
#include <vector>

#include "harness/x11/XClient.h"

TOpenbox::TOpenbox(const std::string& DisplayName, TXClient& Client) {
  const std::string home = FHome.Path();
  // The distribution's configuration under /etc/xdg, and no session manager to register with.
  FProcess = std::make_unique<TProcess>(
      std::vector<std::string>{RequiredProgram("openbox"), "--sm-disable"},
      TEnvironment{{"DISPLAY", DisplayName},
                   {"HOME", home},
                   {"XDG_CONFIG_HOME", home + "/config"},
                   {"XDG_CACHE_HOME", home + "/cache"},
                   {"XDG_DATA_HOME", home + "/data"},
                   {"XDG_CONFIG_DIRS", "/etc/xdg"},
                   {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                   {"SESSION_MANAGER", std::nullopt}});
  const std::optional<std::string> name = Client.WaitForWindowManager(std::chrono::seconds(20));
  if (!name)
    throw std::runtime_error("openbox did not take the screen: " + FProcess->ErrorOutput());
  FName = *name;
}
