/*
 * Prints messages to the console and stops the program when a check fails. A failed assertion is
 * formatted into one shared buffer and given to the installed stop handler, then to the default
 * one, which writes the innermost StopNote of the thread before the message and ends the process.
 * The plain print functions use a buffer of their own on the stack.
 */
#include "vix/kernel/debug.h"

#include "platform/win32/debug.h"
#include "vix/kernel/format.h"
#include "vix/kernel/stop_note.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Several functions here write this buffer without a lock, so a message holds only until the next
// one.
char gSharedMessage[vix::kSharedMessageBufferSize];
vix::StopHandler gStopHandler = vix::DefaultStopHandler;
} // namespace

namespace {

// Text beyond the buffer is cut. The result goes out through fputs, so percent signs in it are not
// read as a format again.
void PrintToConsole(const char* format, va_list args) {
  char buffer[vix::kVixPrintfBufferSize];
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  buffer[sizeof(buffer) - 1] = 0;
  std::fputs(buffer, stdout);
  plat::OutputDebugText(buffer);
}

} // namespace

void vixprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintToConsole(format, args);
  va_end(args);
  // Flushed at once, so the text is out even if the program stops right after.
  std::fflush(stdout);
}

void vixprintf_unflushed(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintToConsole(format, args);
  va_end(args);
}

void VixAssertFunction(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vix::FormatToBufferV(gSharedMessage, sizeof(gSharedMessage), format, args);
  va_end(args);
  gStopHandler(gSharedMessage);
  // Reached when an installed handler returns: a failed check still ends the program.
  vix::DefaultStopHandler(gSharedMessage);
}

void VixNonFatalAssertFunction(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vix::FormatToBufferV(gSharedMessage, sizeof(gSharedMessage), format, args);
  va_end(args);
  plat::ShowErrorBox("Non Fatal Error", gSharedMessage);
}

namespace vix {

// Null brings back the default handler; the answer lets the caller restore the earlier one.
StopHandler SetStopHandler(StopHandler handler) {
  StopHandler previous = gStopHandler;
  gStopHandler = handler != nullptr ? handler : DefaultStopHandler;
  return previous;
}

void DefaultStopHandler(const char* message) {
  // Once, to standard error, where a stop is looked for: what was being read
  // first, then the design's two lines.
  if (const char* note = StopNote::Current()) {
    plat::WriteStopText(note);
    plat::WriteStopText("\n");
  }
  plat::WriteStopText("crashing....\n");
  plat::WriteStopText(message);
  plat::WriteStopText("\n");
  plat::StopProcess(EXIT_FAILURE);
}

const char* SharedMessageBuffer() { return gSharedMessage; }

namespace {
// One chain per thread, so a stop names what its own thread was reading.
thread_local StopNote* tInnermostNote = nullptr;
} // namespace

StopNote::StopNote(const char* file) {
  std::snprintf(mText, sizeof(mText), "ERROR: <%s> failed a check while it was read: the program stops",
                file != nullptr ? file : "");
  Push();
}

StopNote::StopNote(OwnLine, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(mText, sizeof(mText), format, args);
  va_end(args);
  Push();
}

// Links this note in front of the enclosing one, which the destructor puts back.
void StopNote::Push() {
  mpOuter = tInnermostNote;
  tInnermostNote = this;
}

StopNote::~StopNote() {
  // Notes end in the order opposite to their making; an unwound stop ends
  // them the same way.
  tInnermostNote = mpOuter;
}

const char* StopNote::Current() { return tInnermostNote != nullptr ? tInnermostNote->mText : nullptr; }

void fatalerror(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gSharedMessage, sizeof(gSharedMessage), format, args);
  va_end(args);
  plat::WriteStopText("[FATALERROR] ");
  plat::WriteStopText(gSharedMessage);
  std::exit(-1);
}

void vixmessageh(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gSharedMessage, sizeof(gSharedMessage), format, args);
  va_end(args);
  // Passed as an argument, since a percent sign in the message would otherwise be read as a
  // conversion.
  vixprintf("%s", gSharedMessage);
}

void vixmessageh(uint32_t, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gSharedMessage, sizeof(gSharedMessage), format, args);
  va_end(args);
  vixprintf("%s\n", gSharedMessage);
}

void win_messageh(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gSharedMessage, sizeof(gSharedMessage), format, args);
  va_end(args);
}

} // namespace vix
