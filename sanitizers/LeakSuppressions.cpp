// Built into every sanitized executable, so that its leak check knows these without any
// environment: a test run straight from ctest reports what a scripted run reports.

// Leaks inside system libraries under Qt that the program cannot free: the session bus
// connection libdbus keeps for the life of the process, and the compositor's globals and buffer
// integration that Qt's Wayland client keeps until the process ends.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libQt6WaylandClient.so\n";
}
