// Feeds arbitrary bytes to the script-file reader as a ".qsc" file, with a
// filter that answers every directive and variable. Damaged input must give
// a timeline (possibly only its final stop), never a crash, an overrun or a
// hang. Seed: fuzz/seeds/script.qsc.
#include "fuzz_folder.h"
#include "fuzz_stop.h"
#include "pkg/script/script.h"
#include "vix/rtti/Class.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

class AnswerEverything : public vix::script::IScriptFilter {
public:
  void FilterDirective(vix::script::ScriptSelfContext*, vix::ConstString, float& time,
                       vix::WritableString& statement) override {
    time = 1.0f;
    statement = vix::PieceString("Script:Print(\"directive\")");
  }
  void FilterVariable(vix::script::ScriptSelfContext*, vix::PoolString,
                      vix::WritableString& value) override {
    value = vix::PieceString("2.5");
  }
};

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  static bool sInitialized = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialized;
  static const std::string sBase = vixfuzz::OwnFolder("scriptfile") + "/input";
  if (!vixfuzz::WriteInputFile(sBase + ".qsc", data, size))
    return 0;
  AnswerEverything filter;
  vix::script::ScriptTimeline* timeline = vix::script::LoadScript(sBase.c_str(), &filter);
  for (auto& entry : *timeline)
    delete entry.second;
  delete timeline;
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
