// Routing of configuration files to the console handlers.
#include "vix/kernel/system_console.h"

#include "vix/file/path.h"
#include "vix/file/tokenizer.h"
#include "vix/kernel/debug.h"

namespace vix {

void CConsoleManager::RouteConfig(CScannerParser& parser) {
  while (!parser.IsEndOfTokens()) {
    // Copied, because the name is still needed after the parser has moved past it.
    const std::string name = parser.GetToken(0);
    parser.Advance(1);
    ConsoleHandlerRoutine handler = FindHandler(name);
    // Only the name is consumed, so the tokens of an unhandled block are tried as names in turn.
    if (handler == nullptr)
      continue;
    VIX_ASSERT(parser.TokenEquals(0, "{"));
    parser.Advance(1);
    CommandArgs args;
    // The end of the tokens closes a block just as a brace does, and the arguments gathered so far
    // still reach the handler.
    while (!parser.IsEndOfTokens() && !parser.TokenEquals(0, "}")) {
      vixprintf("%s <- %s\n", name.c_str(), parser.GetToken(0));
      args.emplace_back(parser.GetToken(0));
      parser.Advance(1);
    }
    if (!parser.IsEndOfTokens())
      parser.Advance(1); // the closing brace
    if (!args.empty()) {
      vixprintf("config routing [%s]\n", name.c_str());
      handler(args);
    }
  }
}

void CConsoleManager::ParseConfigFile(const char* filename) {
  if (!file::Path::Fits(filename)) {
    // The print is cut at 48 characters because the name may be refused for its length.
    vixprintf("ERROR: the configuration file name <%.48s...> can not be a path\n", filename ? filename : "");
    return;
  }
  CScannerParser parser{file::Path(filename)};
  parser.Scan();
  RouteConfig(parser);
}

} // namespace vix
