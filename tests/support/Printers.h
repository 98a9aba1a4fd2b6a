#pragma once

#include <ostream>

#include "platform/Types.h"

// Lets GoogleTest print cells as (X, Y) in failure messages.
inline void PrintTo(TPoint P, std::ostream* Out) { *Out << "(" << P.X << ", " << P.Y << ")"; }
