// Quit signals for this platform: SIGINT (Ctrl+C in the terminal) and SIGTERM
// ask the game to end, as the window's close box does.
//
// A guard thread takes the signals (every other thread started after
// InstallQuitSignals has them blocked) and notes them; the game ends at its
// next safe point: the message queue then holds a quit message
// (messages.h), and loops that do not pump messages (the start-up's pause,
// the legal screens, a level loading at each file read) ask QuitSignal
// themselves. Work that runs long without either (the GL driver's start) is
// covered by the guard: once a signal has come, it ends the process after a
// grace (kQuitGraceMs in the game) of the game's own time, whatever the game
// is doing: when one thread of the game has had that much processor time
// since the signal (spinning where it cannot end), or that much real time
// has passed in which no thread of it wanted a processor (blocked for good).
// A game that is going on to its end, only slowly because a busy machine
// keeps it waiting for processors, is not cut short. The guard needs no
// other thread to run to learn of the signal. A profile save
// is never cut by the signal itself; cut by the guard, the save's temporary
// files are what is left unfinished, never the files they replace. A second
// signal ends the process at once.
//
// The exit status of a game ended by a signal is 128 plus the signal's number
// (130 for SIGINT, 143 for SIGTERM), as a shell reports it.
#pragma once

namespace plat {

constexpr int kQuitGraceMs = 600;

// Blocks SIGINT and SIGTERM in the calling thread (and so in the threads it
// starts later), starts the guard thread that takes them and gives the game
// `graceMs` of its own time after the first, and installs handlers that hand the signals on
// to the guard from any thread that has them unblocked (SDL is kept from
// installing its own). Called first thing in main, before any other thread
// starts. Once per process; later calls return the first result and keep the
// first grace. False, with an "ERROR: " line, when the guard cannot start or
// the handlers cannot be installed.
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
