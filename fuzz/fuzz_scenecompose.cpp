// Feeds arbitrary text to a scene's reading and composition, the way the
// game starts a level: the scene file is read in a context of its own (its
// assets are declared and loaded there), its archetypes are prepared, a scene
// instance is made over it and its entities are built (every entity
// description's archetype composes its entity, every archetype gets its
// spawner pool); then the scene and its context go.
//
// The input is a scene file followed by up to four shared archetype files:
// each line "@@a" to "@@d" starts the file "archetypes/fuzz_a.qsx" to
// "fuzz_d.qsx" of a folder served as "data://", so reference archetypes of
// the scene may name archetype assets that name each other, in a cycle too.
// Only sanitizer reports, hangs and stops other than the documented ones are
// faults. Seed: fuzz/seeds/scene_cycle.txt.
#include "fuzz_folder.h"
#include "fuzz_readers_own.h"
#include "fuzz_stop.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"
#include "vix/file/file_env.h"
#include "vix/object/ObjectCategory.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

constexpr char kArchetypeNames[] = "abcd";

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string path = vixfuzz::OwnFolder("scene");
    if (mkdir((path + "/archetypes").c_str(), 0700) != 0)
      std::abort();
    vix::SFileDevContext data;
    data.SetFilesystemBase(path + "/");
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    return path;
  }();
  return folder;
}

std::string ArchetypeFile(char name) { return Folder() + "/archetypes/fuzz_" + name + ".qsx"; }

// The scene text; the archetype files the input holds are written, the
// others removed.
std::string WriteFiles(const std::string& input) {
  std::string parts[5];
  int current = 0;
  size_t p = 0;
  while (p <= input.size()) {
    size_t end = input.find('\n', p);
    if (end == std::string::npos)
      end = input.size();
    const std::string line = input.substr(p, end - p);
    if (line.size() == 3 && line[0] == '@' && line[1] == '@' && line[2] >= 'a' && line[2] <= 'd')
      current = 1 + (line[2] - 'a');
    else
      parts[current] += line + (end < input.size() ? "\n" : "");
    p = end + 1;
  }
  for (int i = 0; i < 4; ++i) {
    const std::string path = ArchetypeFile(kArchetypeNames[i]);
    std::remove(path.c_str());
    if (!parts[i + 1].empty())
      vixfuzz::WriteInputFile(path, reinterpret_cast<const uint8_t*>(parts[i + 1].data()), parts[i + 1].size());
  }
  return parts[0];
}

void RunOne(const std::string& scene) {
  static bool sInitialized = [] {
    // A scene's audio manager opens the audio device: the silent one here
    // (the game's device stops the program when no output opens).
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialized;
  // The level's context: what the scene declares and loads is given up with
  // it, also when a stop unwinds.
  struct LevelContext {
    LevelContext() { vix::AppContextStack::GetRef().Push(); }
    ~LevelContext() { vix::AppContextStack::GetRef().Pop(); }
  } level;
  {
    vix::stream::StringInputStream input(vix::PieceString(scene.data(), scene.size()));
    vix::reflect::serialize::XMLDeserializer reader(input);
    vix::rtti::ICastable* instance = nullptr;
    const bool read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    auto* data = static_cast<vix::ent::SceneData*>(vix::ent::SceneData::GetClassStatic()->Cast(instance));
    if (!read || data == nullptr) {
      delete instance;
    } else {
      std::unique_ptr<vix::ent::SceneData> owned(data);
      data->SetSceneArchetypesPrepared();
      vix::ent::SceneInst composed(data);
      composed.ComposeEntities();
    }
    vixfuzz::FreeReadersOwn(reader);
  }
}

} // namespace

// As in the game's own programs (tests/testing/game_leak_suppressions.h):
// the assets a level declares and loads, and the objects read for them, are
// forgotten when the level's context goes; with the engine's allocator their
// memory goes with the context, with the system allocator of this build it
// stays.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vix::asset::AssetClass::CreateAsset\n"
         "leak:vix::asset::FileAssetLoader::ResolveAndLoad\n";
}

// A damaged input that reaches an orderly stop ends that input only; what
// the unwound read leaves behind is no leak (see RunPastStopsUntracked).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string scene = WriteFiles(std::string(reinterpret_cast<const char*>(data), size));
  vixfuzz::RunPastStopsUntracked([&] { RunOne(scene); });
  return 0;
}
