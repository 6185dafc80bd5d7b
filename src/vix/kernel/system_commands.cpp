/*
 * Keeps a table of command routines by name inside the CSystem singleton and runs them, either
 * from the process arguments or from a line of text. Registration has to come before dispatch,
 * since an unknown name is silently passed over with a result of 0. The console handler does not
 * use that table: it eats words from the front of its list and stores string variables.
 */
#include "vix/kernel/debug.h"
#include "vix/kernel/system.h"

namespace vix {
namespace {

void PrintCommandBanner() {
  vixprintf("//////////////////////////////////////////\n");
  vixprintf("//////////////////////////////////////////\n");
}

} // namespace

bool CSystem::RegisterCommand(const std::string& name, CommandRoutine routine) {
  // emplace keeps an existing entry, so the first routine registered under a name stays and a
  // duplicate gets false.
  return GetRef().mCommands.emplace(name, routine).second;
}

CommandRoutine CSystem::FindCommand(const std::string& name) {
  const auto& commands = GetRef().mCommands;
  auto it = commands.find(name);
  return it == commands.end() ? nullptr : it->second;
}

int CSystem::ExecuteCommand(const std::string& line) {
  // The whole line is the key and is not split: "pack a" looks for a command of exactly that name.
  // The routine gets an empty argument list and its result is dropped.
  if (CommandRoutine routine = FindCommand(line))
    routine(CommandArgs());
  return 0;
}

void CSystem::ListCommands() {
  PrintCommandBanner();
  vixprintf("Listing commands\n\n");
  for (const auto& [name, routine] : GetRef().mCommands)
    vixprintf("Command: %s\n", name.c_str());
  vixprintf("\n");
  PrintCommandBanner();
}

int CSystem::Main(int argc, char** argv) {
  const auto& commands = GetRef().mCommands;
  if (argc < 2) {
    vixprintf("vixnum [RELEASE %s %s]\n", __DATE__, __TIME__);
    vixprintf("usage:  vixnum command [command options]\n");
    vixprintf("\tnum of avail commands [ %d ]\n", int(commands.size()));
    for (const auto& [name, routine] : commands)
      vixprintf("\tRoutine [%s]\n", name.c_str());
    return 0;
  }
  CommandRoutine routine = FindCommand(argv[1]);
  if (routine == nullptr)
    return 0;
  CommandArgs args;
  // Starting at 1 leaves the command's own name at the front of its arguments.
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  return routine(std::move(args));
}

void CSystem::ConsoleHandler(CommandArgs& args) {
  while (!args.empty()) {
    const std::string word = args.front();
    args.pop_front();
    if (word == "setstring" && args.size() >= 2) {
      const std::string name = args.front();
      args.pop_front();
      const std::string value = args.front();
      args.pop_front();
      SetGlobalStringVariable(name, value);
    }
  }
}

} // namespace vix
