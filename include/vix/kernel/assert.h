// The assertion handler. Assertions are always active: a failed check prints
// "crashing...." and the message, then stops the program.
#pragma once

#include <cstdarg>

[[noreturn]] void VixAssertFunction(const char* format, ...);
void VixNonFatalAssertFunction(const char* format, ...);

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
