// Quit signals for this platform: SIGINT (Ctrl+C in the terminal) and SIGTERM
// ask the game to end, as the window's close box does.
//
// The handler only notes the signal; the game ends at its next safe point:
// the message queue then holds a quit message (messages.h), and loops that do
// not pump messages (the start-up's pause, the legal screens) ask QuitSignal
// themselves. Work that runs long without either (a level loading) is covered
// by a guard thread: once a signal has come, the process ends after
// a grace (kQuitGraceMs in the game) whatever the game is doing. A profile save is never cut by the
// handler itself; cut by the guard, the save's temporary file is what is left
// unfinished, never the file it replaces. A second signal ends the process at
// once.
//
// The exit status of a game ended by a signal is 128 plus the signal's number
// (130 for SIGINT, 143 for SIGTERM), as a shell reports it.
#pragma once

namespace plat {

constexpr int kQuitGraceMs = 600;

// Installs the handlers of SIGINT and SIGTERM (and keeps SDL from installing
// its own) and starts the guard thread, which gives the game `graceMs` after
// the first signal. Once per process; later calls return the first result and
// keep the first grace. False, with an "ERROR: " line, when the handlers
// cannot be installed.
bool InstallQuitSignals(int graceMs = kQuitGraceMs);

// The number of the quit signal received, 0 while none came.
int QuitSignal();

// 128 plus the received signal's number; 0 while none came.
int QuitSignalStatus();

// Ends the process at once with QuitSignalStatus when a quit signal came
// (after a line naming it); returns otherwise.
void StopOnQuitSignal();

// Sleeps up to `ms` milliseconds; returns early, true, when a quit signal
// comes (or came).
bool SleepUnlessQuit(int ms);

// The signal's name ("SIGINT", "SIGTERM"), or "signal" for another number.
const char* QuitSignalName(int signal);

} // namespace plat
