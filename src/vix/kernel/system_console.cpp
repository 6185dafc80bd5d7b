/*
 * Routes console input to the handler registered as "Command"; other names can be stored and
 * looked up but are not routed to. A text line is first split into words.
 */
#include "vix/kernel/system_console.h"

#include "vix/kernel/string_utils.h"

#include <vector>

namespace vix {

std::map<std::string, ConsoleHandlerRoutine>& CConsoleManager::Handlers() {
  static std::map<std::string, ConsoleHandlerRoutine> sHandlers;
  return sHandlers;
}

void CConsoleManager::RegisterHandler(const std::string& name, ConsoleHandlerRoutine handler) {
  // Assignment lets a later handler replace an earlier one of the same name; storing null makes
  // RouteCommand drop its input.
  Handlers()[name] = handler;
}

ConsoleHandlerRoutine CConsoleManager::FindHandler(const std::string& name) {
  const auto& handlers = Handlers();
  auto it = handlers.find(name);
  return it == handlers.end() ? nullptr : it->second;
}

void CConsoleManager::RouteCommand(CommandArgs& args) {
  if (ConsoleHandlerRoutine handler = FindHandler("Command"))
    handler(args);
}

void CConsoleManager::RouteCommand(const std::string& line) {
  std::vector<std::string> words;
  SplitString(line, words, " \t");
  CommandArgs args(words.begin(), words.end());
  RouteCommand(args);
}

void CConsoleManager::ConsoleHandler(CommandArgs&) {}

} // namespace vix
