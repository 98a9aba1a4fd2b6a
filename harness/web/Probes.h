#pragma once

#include <string_view>

// The scripts the browser drivers run in the site's page, each compiled in from the file of its
// name beside this one, which says what it does.
extern const std::string_view ModuleMemoryScript;
extern const std::string_view ReadyStateScript;
extern const std::string_view GeometryScript;
extern const std::string_view ButtonFaceScript;
