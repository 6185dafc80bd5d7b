// Feeds arbitrary text to the XML object reader as a state-machine file and
// takes what it reads the way the state-machine asset loader does (checked
// tree, or an "ERROR: " line and nothing). A tree that passes runs: one
// instance is started, every trigger is raised and dropped, the queue is
// drained and the triggers are ticked. Only sanitizer reports and stops
// other than the documented ones are faults. Seeds: tests/data/chsm/*.qsx.
#include "fuzz_stop.h"
#include "pkg/chsm/asset.h"
#include "pkg/chsm/machine.h"
#include "pkg/chsm/readscope.h"
#include "vix/object/ObjectCategory.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void CollectTriggers(vix::chsm::Component* node, std::vector<const vix::chsm::Trigger*>& out) {
  if (auto* trigger = static_cast<const vix::chsm::Trigger*>(
          vix::chsm::Trigger::GetClassStatic()->Cast(node)))
    out.push_back(trigger);
  for (size_t i = 0; i < node->GetChildCount(); ++i)
    CollectTriggers(node->GetChild(i), out);
}

void Run(vix::chsm::ComponentAsset& asset) {
  auto* machine = static_cast<vix::chsm::Machine*>(
      vix::chsm::Machine::GetClassStatic()->Cast(asset.GetRoot()));
  if (machine == nullptr)
    return;
  std::unique_ptr<vix::chsm::ComponentInstance> instance(asset.CreateInstance(nullptr));
  machine->Restart(instance.get());
  std::vector<const vix::chsm::Trigger*> triggers;
  CollectTriggers(machine, triggers);
  vix::vector<const vix::chsm::Action*> out;
  vix::chsm::TickEvent tick;
  for (int round = 0; round < 2; ++round) {
    for (const vix::chsm::Trigger* trigger : triggers) {
      trigger->Activate(instance.get());
      machine->ProcessActions(instance.get(), out);
      trigger->Deactivate(instance.get());
    }
    machine->ProcessActions(instance.get(), out);
    machine->HandleEvent(instance.get(), &tick);
  }
  if (const vix::chsm::State* root = machine->GetFirstState())
    root->Exit(instance.get(), nullptr);
}

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  static bool sInitialized = [] {
    vix::rtti::Class::InitializeClasses();
    vix::chsm::ComponentAsset::ForceLink();
    return true;
  }();
  (void)sInitialized;
  // Whatever a failed read or a refused tree leaves behind is freed when the
  // scope ends, as the asset loader's read does.
  vix::chsm::ReadScope scope;
  vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::rtti::ICastable* instance = nullptr;
  if (!vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance)) {
    delete instance;
    return 0;
  }
  // The loader stops the program for a file that holds no component.
  if (vix::chsm::Component::GetClassStatic()->Cast(instance) == nullptr) {
    delete instance;
    return 0;
  }
  vix::chsm::Component* root =
      vix::chsm::AdoptTree(static_cast<vix::chsm::Component*>(instance), "fuzz input");
  if (root == nullptr)
    return 0;
  scope.Keep();
  vix::chsm::ComponentAsset asset(root);
  Run(asset);
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
