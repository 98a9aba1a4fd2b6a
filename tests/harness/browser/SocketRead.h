#pragma once

#include <chrono>
#include <string>

enum class TSocketRead { Data, TimedOut, Closed };

// Appends what has arrived on a connected socket to Buffer, waiting for something until
// Deadline; Closed when the other end has gone.
TSocketRead ReadSome(int Socket, std::string& Buffer,
                     std::chrono::steady_clock::time_point Deadline);
