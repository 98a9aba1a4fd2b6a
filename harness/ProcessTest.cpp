#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "harness/Process.h"

namespace {

using namespace std::chrono_literals;

// What a child wrote to a pipe, until every writer has closed it.
std::string ReadToEnd(int Fd) {
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(Fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

}  // namespace

TEST(Process, HandsOverOnlyTheDescriptorsItIsGivenUnderTheirNewNumbers) {
  int report[2], stray[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(stray), 0);  // Not close-on-exec: without a handover a child would have it.
  {
    TProcess child({"/bin/sh", "-c", "echo handed >&5; ls /proc/self/fd"}, {}, TProcess::KeepOutput,
                   THandover{{report[1], 5}});
    close(report[1]);
    EXPECT_EQ(ReadToEnd(report[0]), "handed\n");
    ASSERT_TRUE(child.Wait(10s));
    // Its standard streams, the one descriptor handed over, and the one ls reads the list
    // through.
    EXPECT_EQ(child.ErrorOutput(), "0\n1\n2\n3\n5\n");
  }
  close(report[0]);
  close(stray[0]);
  close(stray[1]);
}

TEST(Process, WithoutAHandoverPassesWhatIsNotCloseOnExecAndStartsWithTheDefaultSignals) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // A library of the test process may ignore SIGPIPE; the child must not inherit that.
  const auto previous = signal(SIGPIPE, SIG_IGN);
  {
    TProcess child({"/bin/sh", "-c",
                    "echo inherited >&" + std::to_string(ends[1]) +
                        "; grep -E '^Sig(Ign|Blk)' /proc/self/status"},
                   {});
    close(ends[1]);
    EXPECT_EQ(ReadToEnd(ends[0]), "inherited\n");
    ASSERT_TRUE(child.Wait(10s));
    EXPECT_EQ(child.ErrorOutput(), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  }
  signal(SIGPIPE, previous);
  close(ends[0]);
}
