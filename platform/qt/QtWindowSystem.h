#pragma once

#include <memory>

#include "platform/WindowSystem.h"

// The window system on Qt Widgets. This header is free of Qt, so that the program's entry can
// choose it without knowing Qt.
std::unique_ptr<TWindowSystem> CreateQtWindowSystem();
