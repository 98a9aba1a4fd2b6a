#pragma once

#include <memory>

#include "platform/WindowSystem.h"

// The window system of a page in the browser, for a module built with Emscripten. This header
// is free of Emscripten, so that the program's entry can choose it without knowing it.
std::unique_ptr<TWindowSystem> CreateWebWindowSystem();
