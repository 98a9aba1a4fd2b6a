#pragma once

#include <string>
#include <string_view>

// Until.js, compiled in.
extern const std::string_view UntilScript;

// An expression that waits in the page until Condition, an expression, is not falsy, and has
// its value.
inline std::string Until(const std::string& Condition) {
  return "(" + std::string(UntilScript) + ")(() => (" + Condition + "))";
}
