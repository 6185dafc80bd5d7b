// The kernel's process-wide service object: the high-resolution clock, named
// global variables, named command routines and named log files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace vix::lev2 {
class CUIWidget;
}

namespace vix {

using CommandArgs = std::list<std::string>;
using CommandRoutine = int (*)(CommandArgs args);

// Seconds since the first high-resolution query; never decreasing.
double GetHighResSeconds();
// High-resolution seconds since the first call of this function.
double GetHighResSecondsSinceStart();

// The named log files, opened by the file layer on the first line of a log and
// closed when the table goes.
class CSystemLogTable {
public:
  virtual ~CSystemLogTable() = default;
};

class CSystem {
public:
  // Created on first use, destroyed at exit (closing the logs).
  static CSystem& GetRef();

  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Clock: cycles are clock-rate units of the high-resolution counter.
  static int64_t GetClockCycle();
  static int64_t ClockCyclesToMicroSeconds(int64_t cycles);
  static double GetClockRate() { return GetRef().mClockRate; }
  int64_t GetStartClockCycle() const { return miStartClockCycle; }
  double GetStartSeconds() const { return mStartSeconds; }
  double GetLastHighResSeconds() const { return mLastHighResSeconds; }

  // Global variables; unset names read "NoVariable", 0 and 0.0f.
  static void SetGlobalStringVariable(const std::string& name, const std::string& value);
  static void SetGlobalIntVariable(const std::string& name, int value);
  static void SetGlobalFloatVariable(const std::string& name, float value);
  static std::string GetGlobalStringVariable(const std::string& name);
  static int GetGlobalIntVariable(const std::string& name);
  static float GetGlobalFloatVariable(const std::string& name);

  // Copies in to out, replacing every "$(NAME)" by the string variable NAME.
  // Value characters that do not fit are dropped; a literal character that
  // does not fit, or a reference without its ')', stops the program.
  static char* ExpandString(char* out, size_t outsize, const char* in);

  // Appends the formatted text (no newline added) to the file "<name>.Log",
  // which stays open until the system object goes. Provided by the file layer.
  static void Log(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Closes the log and removes its file. Provided by the file layer.
  static void LogClear(const char* name);

  // Commands: routines registered by name.
  static bool RegisterCommand(const std::string& name, CommandRoutine routine);
  static CommandRoutine FindCommand(const std::string& name);
  static int ExecuteCommand(const std::string& line);
  static void ListCommands();
  static int Main(int argc, char** argv);
  // Handles "setstring <name> <value>" words; consumes the list.
  static void ConsoleHandler(CommandArgs& args);

  // True while the key of the virtual-key code is held, when the widget is null
  // or holds the keyboard focus; false otherwise. Provided by the input layer.
  static bool IsKeyDepressed(int virtualKey, lev2::CUIWidget* widget);

  // The log table, for the file layer.
  std::unique_ptr<CSystemLogTable>& LogTable() { return mpLogs; }

private:
  CSystem();
  ~CSystem();

  double mClockRate = 0.0;
  int64_t miStartClockCycle = 0;
  double mStartSeconds = 0.0;
  double mLastHighResSeconds = 0.0;
  std::unique_ptr<CSystemLogTable> mpLogs;
  std::map<std::string, std::string> mStringVariables;
  std::map<std::string, int> mIntVariables;
  std::map<std::string, float> mFloatVariables;
  std::map<std::string, CommandRoutine> mCommands;

  friend double GetHighResSeconds();
};

} // namespace vix
