// Debugger output, message boxes and process stop for this platform.
#pragma once

namespace plat {

// The debugger channel: standard error here. Flushed after every write.
void OutputDebugText(const char* text);

// Shows a task-modal error box. The text always goes to standard error; a dialog
// is shown as well when the video subsystem is up and a display exists.
void ShowErrorBox(const char* caption, const char* text);

// Flushes standard output and standard error and ends the process at once with
// the given status: no exit handlers, no static destructors.
[[noreturn]] void StopProcess(int status);

} // namespace plat
