#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// Anything that goes wrong between a test and its browser: it could not start, it closed the
// connection, or it said something this code cannot read.
class TBrowserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The browser answered a command with an error. Code is the protocol's own: a number as text
// over the DevTools protocol, an error name such as "no such frame" over WebDriver BiDi.
class TProtocolError : public TBrowserError {
 public:
  TProtocolError(const std::string& Method, std::string Code, const std::string& Message)
      : TBrowserError(Method + ": " + Code + ": " + Message), FCode(std::move(Code)) {}
  const std::string& Code() const { return FCode; }

 private:
  std::string FCode;
};

// No answer, or not the awaited event, within the time given.
class TTimeoutError : public TBrowserError {
 public:
  using TBrowserError::TBrowserError;
};
