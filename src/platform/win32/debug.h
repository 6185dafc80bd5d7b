// Debugger output, message boxes and process stop for this platform.
#pragma once

namespace plat {

// The name of the environment variable that says where the debugger channel
// goes: "stderr", or the path of a file that lines are appended to.
inline constexpr const char kDebugOutputVariable[] = "VIX_DEBUG_OUTPUT";

// The debugger channel. This platform has no debugger of its own to show it,
// so it writes only where the variable above asks, and never to the file
// standard output already reaches (a terminal that shows both streams would
// show each line twice). Unset, it writes nothing: every diagnostic line
// reaches standard output already. Flushed after every write.
void OutputDebugText(const char* text);

// Reads the variable again at the next write (for tests).
void ResetDebugOutput();

// The message of a stop: written once to standard error, and to the
// debugger channel when that is a file of its own.
void WriteStopText(const char* text);

// Shows a task-modal error box. The text always goes to standard error; a dialog
// is shown as well when the video subsystem is up and a display exists.
void ShowErrorBox(const char* caption, const char* text);

// Flushes standard output and standard error and ends the process at once with
// the given status: no exit handlers, no static destructors. In a coverage
// build the counters are written first (the exit handlers would have).
[[noreturn]] void StopProcess(int status);

} // namespace plat
