// Feeds arbitrary text to the tokenizer: scans it (with and without break
// characters) and walks the token window to the end, skipping blocks. Invalid
// characters and over-long tokens end in the documented orderly stop, which
// ends that input only; crashes and sanitizer reports are faults.
#include "fuzz_stop.h"

#include "vix/file/tokenizer.h"

#include <cstdint>
#include <cstring>

namespace {

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

void ScanAndWalk(const uint8_t* data, size_t size, bool breaks) {
  vix::CScannerParser parser(reinterpret_cast<const char*>(data), int(size));
  if (breaks)
    for (const char* text : {"{", "}", ";", "(", ")", ","})
      parser.AddBreakText(text);
  parser.Scan();
  Check(parser.GetLines().size() >= 1);
  size_t steps = 0;
  while (!parser.IsEndOfTokens()) {
    for (int slot = 0; slot < vix::TOKEN_CONTEXT_LENGTH; ++slot)
      Check(std::strlen(parser.GetToken(slot)) < vix::SScannerCursor::kiSlotSize);
    if (parser.TokenEquals(0, "{"))
      parser.SkipBlock();
    else if (parser.TokenEquals(0, "route"))
      parser.SkipUntil(";");
    else
      parser.Advance(1);
    Check(++steps <= parser.GetTokens().size());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { ScanAndWalk(data, size, false); });
  vixfuzz::RunPastStops([&] { ScanAndWalk(data, size, true); });
  return 0;
}
