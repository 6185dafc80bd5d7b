// What the program was reading when an orderly stop came. While a StopNote
// lives, the default stop handler prints its line to standard error before
// "crashing...." and the failed check, so that a damaged data file whose
// check stops the program is named. Notes nest (a level reads its models and
// meshes): the innermost is printed. Each thread has its own notes. A stop
// handler that unwinds (see SetStopHandler) prints nothing of them.
#pragma once

namespace vix {

class StopNote {
public:
  // The line "ERROR: <file> failed a check while it was read: the program
  // stops".
  explicit StopNote(const char* file);
  ~StopNote();
  StopNote(const StopNote&) = delete;
  StopNote& operator=(const StopNote&) = delete;

  // A note with a line of its own (printf form; a line end is added).
  struct OwnLine {};
  StopNote(OwnLine, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // The innermost note's line, or null when no note lives.
  static const char* Current();

private:
  void Push();

  char mText[512];
  StopNote* mpOuter = nullptr;
};

} // namespace vix
