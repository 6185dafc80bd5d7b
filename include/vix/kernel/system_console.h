// The console router: handlers registered by name receive the words of a
// command line or of a block of a configuration file.
#pragma once

#include "vix/kernel/system.h"

#include <map>
#include <string>

namespace vix {

class CScannerParser;

using ConsoleHandlerRoutine = void (*)(CommandArgs& args);

class CConsoleManager {
public:
  // Inserts or replaces the handler of that name.
  static void RegisterHandler(const std::string& name, ConsoleHandlerRoutine handler);
  static ConsoleHandlerRoutine FindHandler(const std::string& name);

  // Passes the words to the handler registered as "Command", when there is one.
  static void RouteCommand(CommandArgs& args);
  // Splits the line at blanks (empty words are skipped) and routes the words.
  static void RouteCommand(const std::string& line);

  // For every token that names a handler, the block "{ ... }" after it goes
  // to that handler as a list of words. Provided by the file layer.
  static void RouteConfig(CScannerParser& parser);
  static void ParseConfigFile(const char* filename);

  static void ConsoleHandler(CommandArgs& args);

private:
  static std::map<std::string, ConsoleHandlerRoutine>& Handlers();
};

} // namespace vix
