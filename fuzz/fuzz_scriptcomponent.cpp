// Feeds arbitrary bytes to the script controllable's loading as a ".qsc"
// file: sync lines go to an entity "world" with a stream "music" (sync
// points "beat1" and "beat2") and variables holding numbers, words and
// values that may not be spliced. Damaged input must give a record with a
// timeline, never a crash, an overrun or a hang. Seeds: the script fixtures
// under tests/data/script.
#include "common/components/audio/AudioStream.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Variables.h"
#include "common/triggers/world_classes.h"
#include "fuzz_folder.h"
#include "fuzz_stop.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/rtti/Class.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct World {
  World() {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    auto* device = new vix::lev2::AudioDeviceNULL();
    vix::lev2::AudioDevice::ReplaceDevice(device);
    // A stream of the "streams" folder: no marker file is read.
    device->DoLoadStream(&mStream, (vixfuzz::OwnFolder("scriptcomponent") + "/streams/music").c_str());
    mStreams.GetStreamMap().insert(vix::AddPooledString("music"), &mStream);
    for (auto [name, value] : {std::pair{"beat1", "1.5"}, {"word", "hello"}, {"line", "a\nb"}, {"ref", "$[word]"},
                               {"hash", "#x"}})
      mVariables.GetVariableMap().insert(vix::AddPooledString(name), vix::AddPooledString(value));
    mDescription.SetName("world");
    mEntity = std::make_unique<vix::ent::Entity>(&mDescription, &mScene);
    mEntity->GetComponents().AddComponent(mStreams.CreateComponent(mEntity.get()));
    mEntity->GetComponents().AddComponent(mVariables.CreateComponent(mEntity.get()));
  }

  vix::lev2::AudioStream mStream;
  tolv::ent::AudioStreamComponentData mStreams;
  tolv::ent::VariablesComponentData mVariables;
  tolv::ent::ScriptControllableData mScripts;
  vix::ent::SceneInst mScene;
  vix::ent::EntData mDescription;
  std::unique_ptr<vix::ent::Entity> mEntity;
};

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  static World* sWorld = new World();
  static const std::string sBase = vixfuzz::OwnFolder("scriptcomponent") + "/input";
  if (!vixfuzz::WriteInputFile(sBase + ".qsc", data, size))
    return 0;
  tolv::ent::ScriptControllableInst scripts(&sWorld->mScripts, sWorld->mEntity.get());
  scripts.PrepareScript(vix::AddPooledString((sBase + ".qsc").c_str()));
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
