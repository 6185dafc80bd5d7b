// Diagnostic output: the console print routine, fatal errors, message helpers
// and the checkpoint ring.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/util/Context.h"

#include <cstdint>

// Formats with the C runtime into 1024 characters (cut at 1023) and writes the
// text to standard output and to the debugger output. No newline is added.
void vixprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same text, left in standard output's buffer: it goes out with the next
// flush (any vixprintf, a stop or the program's end), in order with every
// other line. For lines printed many times in a row, where a write per line
// would cost more than the work it reports.
void vixprintf_unflushed(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace vix {

constexpr int kSharedMessageBufferSize = 2048;
constexpr int kVixPrintfBufferSize = 1024;
constexpr int kgchkpointbuffersize = 64;
constexpr int kgchkpointcount = 64;

// Prints "[FATALERROR] " and the message, then exits with -1 (exit handlers run).
[[noreturn]] void fatalerror(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into the shared buffer and prints it with "%s".
void vixmessageh(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the shared buffer and prints it with "%s\n"; the first argument is ignored.
void vixmessageh(uint32_t ignored, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into the shared buffer only.
void win_messageh(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The shared 2048-character message buffer (main thread only).
const char* SharedMessageBuffer();

// Stores a text shorter than 64 characters in the checkpoint ring. Writers
// take no lock: each claims the next slot atomically.
void SetCheckpoint(const char* setstring);

// Read access to the ring for diagnostics and tests.
const char* CheckpointSlot(int index);
int CheckpointWriteIndex();

// Opened around per-frame work: records "beg <name>" when it starts and
// "end <name>" when it ends; scopes must end in reverse order of their start.
class CheckpointScope : public util::Context<CheckpointScope> {
public:
  explicit CheckpointScope(const char* format, ...) __attribute__((format(printf, 2, 3)));
  ~CheckpointScope();
  CheckpointScope(const CheckpointScope&) = delete;
  CheckpointScope& operator=(const CheckpointScope&) = delete;

  const char* GetName() const { return mTagAndText + 4; }

private:
  // The 4-character tag and the 256-character name, back to back, so that the
  // tag followed by the name reads as one string.
  char mTagAndText[4 + 256];
  // The length of the begin record (the end record has the same).
  unsigned muLength = 0;
  static_assert(sizeof(mTagAndText) >= kgchkpointbuffersize, "records copy whole entries");
};

} // namespace vix
