// A test program that crashes says where: on a fatal signal its call stack
// goes to standard error (program and offset per frame, for addr2line on the
// same build) before the signal takes its default course. A crash seen once
// on a loaded machine is then more than a test's name and "SegFault".
// Compiled into each test program of the build without sanitizers (whose
// runtime reports a crash itself).
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace {

void Write(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0)
      return;
    text += written;
    left -= size_t(written);
  }
}

const char* Name(int signal) {
  switch (signal) {
  case SIGSEGV:
    return "SIGSEGV";
  case SIGBUS:
    return "SIGBUS";
  case SIGFPE:
    return "SIGFPE";
  case SIGILL:
    return "SIGILL";
  default:
    return "a fatal signal";
  }
}

// The handler runs once (SA_RESETHAND), on a stack of its own so that a
// stack overflow is reported too; raising the signal again ends the process
// as the signal would have.
void OnFatalSignal(int signal) {
  Write("\n*** ");
  Write(Name(signal));
  Write(": the call stack, innermost first:\n");
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  Write("***\n");
  ::raise(signal);
}

alignas(16) char gAlternateStack[64 * 1024];

struct CrashReport {
  CrashReport() {
    // The first backtrace loads the unwinder, which allocates: done here,
    // not inside the handler.
    void* frame[1];
    ::backtrace(frame, 1);
    stack_t stack{};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
      ::sigaction(signal, &action, nullptr);
  }
} gCrashReport;

} // namespace
