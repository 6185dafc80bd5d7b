// The assertion handler. Assertions are always active: a failed check formats
// its message and hands it to the stop handler. The default handler prints
// "crashing...." and the message, then stops the program.
#pragma once

#include <cstdarg>

[[noreturn]] void VixAssertFunction(const char* format, ...);
void VixNonFatalAssertFunction(const char* format, ...);

namespace vix {

// The orderly stop. A handler gets the formatted message of the failed check
// and must not return to the check: it stops the program or unwinds (throws)
// to a caller that can drop the work. A handler that returns anyway is
// followed by the default stop.
using StopHandler = void (*)(const char* message);

// Installs the stop handler and returns the one it replaces; null installs the
// default again.
StopHandler SetStopHandler(StopHandler handler);

// The default: prints "crashing...." and the message, then ends the process.
[[noreturn]] void DefaultStopHandler(const char* message);

} // namespace vix

// Condition form: the message names the source file, the line and the condition text.
#define VIX_ASSERT(cond)                                                                   \
  do {                                                                                     \
    if (!(cond))                                                                           \
      VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: Assertion %s failed]",    \
                        __FILE__, __LINE__, #cond);                                        \
  } while (0)

// Message form: the message names the source file, the line and the given text.
#define VIX_ASSERT_MSG(cond, msg)                                                          \
  do {                                                                                     \
    if (!(cond))                                                                           \
      VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: %s]", __FILE__, __LINE__, \
                        (msg));                                                            \
  } while (0)
