// The program's start on the Win32 window system with its memory running out at every point of
// it: the start the program's main makes, in this process, with each allocation of the heap
// failing in turn. However far it got (the window system made, the window opened and painted,
// or not yet), it prints one line of its own, "rasterline: out of memory", ends its loop with a
// failure, and takes its windows down without a crash. Needs Wine on a display.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <new>
#include <string>

#include "app/Unit1.h"
#include "platform/win32/Win32Api.h"

namespace {

// The allocations left before they fail; below zero, none fails. With Exhausted, every one after
// the first failure fails too, as when the memory is gone.
std::atomic<long> AllocationsLeft{-1};
std::atomic<bool> Exhausted{false};

bool AllocationFails() {
  long left = AllocationsLeft.load();
  if (left < 0) return false;
  if (left == 0) {
    if (!Exhausted) AllocationsLeft = -1;
    return true;
  }
  AllocationsLeft = left - 1;
  return false;
}

void* Allocate(std::size_t Size) {
  if (AllocationFails()) return nullptr;
  return std::malloc(Size ? Size : 1);
}

}  // namespace

// The replacements allocate with malloc and free with free; the compiler, seeing free called on
// what it takes for the library's operator new, warns of a mismatch that is none here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) {
  if (void* memory = Allocate(Size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
  if (void* memory = Allocate(Size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete[](void* Memory) noexcept { std::free(Memory); }
// The sized forms free what the plain forms above allocated, as the plain ones do.
void operator delete(void* Memory, std::size_t) noexcept { operator delete(Memory); }
void operator delete[](void* Memory, std::size_t) noexcept { operator delete[](Memory); }
#pragma GCC diagnostic pop

namespace {

// Called by the system, it allocates nothing: an exception from it could not pass the system's
// frames on every system.
BOOL CALLBACK TakeFormWindow(HWND Window, LPARAM Found) {
  wchar_t name[32] = {};
  GetClassNameW(Window, name, 32);
  if (std::wcscmp(name, L"rasterline.Form") != 0) return TRUE;
  *reinterpret_cast<HWND*>(Found) = Window;
  return FALSE;
}

struct TStart {
  std::string Output;
  int ExitCode = 0;
};

// The start as main makes it, with allocation Failing failing (and every one after it where
// Exhausted), then the window closed as a user closes it once it is up.
TStart Start(long Failing, bool AndAfter) {
  testing::internal::CaptureStderr();
  TStart start;
  {
    TApplication application;
    application.SetTitle("rasterline");
    Exhausted = AndAfter;
    AllocationsLeft = Failing;
    try {
      application.SetWindowSystem(CreateWindowSystem());
      application.Initialize();
      application.CreateForm(Form1);
      // Shown here first, so that the window can be asked to close before the loop runs; the
      // loop shows it again, which changes nothing.
      Form1->Show();
      HWND window = nullptr;
      EnumThreadWindows(GetCurrentThreadId(), &TakeFormWindow, reinterpret_cast<LPARAM>(&window));
      if (window) PostMessageW(window, WM_CLOSE, 0, 0);
      application.Run();
    } catch (...) {
      application.HandleException(std::current_exception());
    }
    application.Finish();
    AllocationsLeft = -1;
    start.ExitCode = application.ExitCode();
  }
  Form1 = nullptr;
  // Nothing of the failed start is left for the next one.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  start.Output = testing::internal::GetCapturedStderr();
  return start;
}

void ExpectEveryFailureEndsWithOneLine(bool Exhaust) {
  long failures = 0;
  for (long failing = 0;; ++failing) {
    ASSERT_LT(failing, 20000) << "the start never got through";
    const TStart start = Start(failing, Exhaust);
    if (start.Output.empty() && start.ExitCode == 0) break;
    ++failures;
    ASSERT_EQ(start.Output, "rasterline: out of memory\n") << "allocation " << failing;
    ASSERT_EQ(start.ExitCode, EXIT_FAILURE) << "allocation " << failing;
  }
  // The start allocates, so some of its allocations failed.
  EXPECT_GT(failures, 10);
}

TEST(Win32Start, AnAllocationThatFailsAnywhereInTheStartEndsItWithOneLine) {
  ASSERT_TRUE(std::getenv("DISPLAY"))
      << "these tests need Wine on a display: run them through scripts/build-windows --test";
  ExpectEveryFailureEndsWithOneLine(false);
}

// With the memory gone for good, the application's one line is written without allocating.
TEST(Win32Start, MemoryGoneAnywhereInTheStartEndsItWithOneLine) {
  ASSERT_TRUE(std::getenv("DISPLAY"))
      << "these tests need Wine on a display: run them through scripts/build-windows --test";
  ExpectEveryFailureEndsWithOneLine(true);
}

}  // namespace
