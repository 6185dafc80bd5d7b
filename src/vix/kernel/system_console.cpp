#include "vix/kernel/system_console.h"

namespace vix {

std::map<std::string, ConsoleHandlerRoutine>& CConsoleManager::Handlers() {
  static std::map<std::string, ConsoleHandlerRoutine> sHandlers;
  return sHandlers;
}

void CConsoleManager::RegisterHandler(const std::string& name, ConsoleHandlerRoutine handler) {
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
  CommandArgs args;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos)
      end = line.size();
    if (end > start)
      args.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  RouteCommand(args);
}

void CConsoleManager::ConsoleHandler(CommandArgs&) {}

} // namespace vix
