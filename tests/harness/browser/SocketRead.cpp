/*
 * Waits with poll until one socket is readable, then makes a single recv of at most 64 KiB and
 * sorts the outcome into data, timeout or end.
 */
#include "tests/harness/browser/SocketRead.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

TSocketRead ReadSome(int Socket, std::string& Buffer,
                     std::chrono::steady_clock::time_point Deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    pollfd watched{Socket, POLLIN, 0};
    // A negative timeout would make poll wait forever. Clamped to 0, a Deadline already passed
    // still picks up bytes that have arrived.
    const int ready = poll(
        &watched, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return TSocketRead::TimedOut;
    char chunk[65536];
    const ssize_t got = recv(Socket, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return TSocketRead::Closed;
    Buffer.append(chunk, static_cast<std::size_t>(got));
    return TSocketRead::Data;
  }
}
