#include "harness/QtEnvironment.h"

TEnvironment QtProgramEnvironment() {
  TEnvironment environment;
  for (const char* name : {"DISPLAY",
                           "WAYLAND_DISPLAY",
                           "WAYLAND_SOCKET",
                           "QT_QPA_PLATFORM",
                           "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME",
                           "XDG_CACHE_HOME",
                           "XDG_SESSION_TYPE",
                           "XDG_CURRENT_DESKTOP",
                           "DESKTOP_SESSION",
                           "QT_QPA_PLATFORMTHEME",
                           "QT_STYLE_OVERRIDE",
                           "QT_SCALE_FACTOR",
                           "QT_ENABLE_HIGHDPI_SCALING",
                           "QT_AUTO_SCREEN_SCALE_FACTOR",
                           "QT_SCREEN_SCALE_FACTORS",
                           "QT_WAYLAND_DECORATION",
                           "QT_WAYLAND_DISABLE_WINDOWDECORATION",
                           "QT_WAYLAND_SHELL_INTEGRATION",
                           "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
                           "QT_WAYLAND_FORCE_DPI",
                           "XCURSOR_THEME",
                           "XCURSOR_SIZE"})
    environment.push_back({name, std::nullopt});
  return environment;
}
