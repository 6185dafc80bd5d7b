// Before any state-machine test: the classes are initialised and a data
// folder is served as "data://".
#include <gtest/gtest.h>

#include "testing/chsm_testing.h"
#include "testing/set_up_once.h"

#include "pkg/ent/event.h"
#include "vix/object/LoadObject.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/output_stream.h"

#include <fstream>
#include <sstream>

namespace {

// Runs during static initialisation, so the set-up is registered without a test having to name it;
// the pointer itself is not read.
[[maybe_unused]] ::testing::Environment* const gChsmEnvironment =
    vixtest::AddSetUpEnvironment(chsmtest::InitializeOnce);

} // namespace

namespace chsmtest {

void InitializeOnce() {
  vixtest::RunOnce([] {
    vix::rtti::Class::InitializeClasses();
    vix::chsm::ComponentAsset::ForceLink();
    vix::chsm::Transitions::ForceLink();
    // Called for its effect: the path is dropped, but the folder is served before the first test
    // runs.
    DataFolder();
  });
}

const std::string& DataFolder() { return vixtest::ServedDataPath(); }

std::string FixturePath(const std::string& name) { return std::string(VIX_TEST_DATA_DIR) + "/chsm/" + name; }

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps the bytes as they lie in the file. A file that does not open gives an empty
  // string, the same as an empty file.
  std::ifstream in(FixturePath(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WriteDataFile(const std::string& name, const std::string& bytes) {
  return vixtest::ServedDataFolder().Write(name, bytes);
}

std::string BinaryCopy(const std::string& name) {
  std::unique_ptr<vix::Object> object(vix::LoadObject(FixturePath(name).c_str()));
  if (object == nullptr)
    return {};
  vix::ResizableString bytes;
  {
    // The block ends the writer and then the stream before the bytes are read below.
    vix::stream::ResizableStringOutputStream output(bytes);
    vix::reflect::serialize::BinarySerializer writer(output);
    object->Write(writer);
  }
  // A component is the root of a tree, which DestroyTree takes down. The pointer is released
  // first, or the unique_ptr would delete the root a second time; an object of another class is
  // left to it.
  if (vix::chsm::Component::GetClassStatic()->Cast(object.get()) != nullptr)
    vix::chsm::DestroyTree(static_cast<vix::chsm::Component*>(object.release()));
  // The length is passed because the binary form may hold zero bytes, where a copy from c_str()
  // alone would stop.
  return std::string(bytes.c_str(), bytes.length());
}

std::unique_ptr<vix::chsm::ComponentAsset> LoadFixture(const std::string& name) {
  auto asset = std::make_unique<vix::chsm::ComponentAsset>();
  vix::chsm::ReadScope scope; // a fixture that fails leaves nothing behind
  vix::Object* object = vix::LoadObject(FixturePath(name).c_str());
  auto* root =
      static_cast<vix::chsm::Component*>(vix::chsm::Component::GetClassStatic()->Cast(object));
  // An object of another class has no owner yet, so it is deleted here and the asset goes back
  // empty.
  if (root == nullptr) {
    delete object;
    return asset;
  }
  if (!vix::chsm::CheckTree(root)) {
    vix::chsm::DestroyTree(root);
    return asset;
  }
  // From here the tree outlives the scope; without this the scope's clean-up would reach a tree
  // the asset still holds.
  scope.Keep(root);
  asset->SetRoot(root);
  return asset;
}

// An event action that carries some other event falls through to the last line and is told by its
// class name too.
std::string Describe(const vix::chsm::Action* action) {
  if (auto* carrier = static_cast<const vix::chsm::EventAction*>(
          vix::chsm::EventAction::GetClassStatic()->Cast(action)))
    if (auto* variable = static_cast<const vix::ent::event::SetSceneVariableEvent*>(
            vix::ent::event::SetSceneVariableEvent::GetClassStatic()->Cast(carrier->GetEvent())))
      return variable->GetValue().c_str();
  return action->GetClass()->Name().c_str();
}

// Two actions described as "on" and "off" give "on, off"; no actions give an empty string, which
// Drain relies on.
std::string Describe(const vix::vector<const vix::chsm::Action*>& actions) {
  std::string text;
  for (const vix::chsm::Action* action : actions)
    text += (text.empty() ? "" : ", ") + Describe(action);
  return text;
}

namespace {

// Writes a node before its children, and goes below inactive states and other components as well.
// With A and its child B active the text is "A B".
void CollectActive(vix::chsm::Component* node, vix::chsm::ComponentInstance* instance,
                   std::string& out) {
  if (auto* state =
          static_cast<vix::chsm::State*>(vix::chsm::State::GetClassStatic()->Cast(node)))
    if (state->IsActive(instance))
      out += (out.empty() ? "" : " ") + std::string(state->GetName().c_str());
  for (size_t i = 0; i < node->GetChildCount(); ++i)
    CollectActive(node->GetChild(i), instance, out);
}

} // namespace

std::string ActiveStates(vix::chsm::Component* root, vix::chsm::ComponentInstance* instance) {
  std::string out;
  CollectActive(root, instance, out);
  return out;
}

MachineRunner::MachineRunner(const std::string& fixture) : mAsset(LoadFixture(fixture)) {
  // Borrowed from the asset, which keeps the tree. If the root is no machine this stays null and
  // no instance is made, so a test checks Machine() before it runs steps.
  mMachine = static_cast<vix::chsm::Machine*>(
      vix::chsm::Machine::GetClassStatic()->Cast(mAsset->GetRoot()));
  if (mMachine != nullptr)
    Reset();
}

const vix::chsm::Trigger* MachineRunner::FindTrigger(const std::string& name) const {
  return Find<vix::chsm::Trigger>(("/Machine/Trigger/" + name).c_str());
}

// What a run changes is held in the instance and the log, so replacing both lets many cases share
// one loaded fixture.
void MachineRunner::Reset() {
  mInstance.reset(mAsset->CreateInstance(nullptr));
  mLog.clear();
}

void MachineRunner::Drain() {
  vix::vector<const vix::chsm::Action*> out;
  mMachine->ProcessActions(mInstance.get(), out);
  const std::string text = Describe(out);
  // Joins the drains into one list: "a, b" followed by a drain of "c" reads "a, b, c". A drain
  // that hands back nothing leaves no stray comma.
  if (!text.empty())
    mLog += (mLog.empty() ? "" : ", ") + text;
}

// The fixed words are compared first, so a trigger named "tick" or "restart" cannot be reached by
// a step. "-go" deactivates /Machine/Trigger/go. The trigger found is used unchecked, so the name
// must exist in the fixture.
void MachineRunner::Step(const std::string& step) {
  if (step == "!") {
    Drain();
  } else if (step == "tick") {
    vix::chsm::TickEvent tick;
    mMachine->HandleEvent(mInstance.get(), &tick);
  } else if (step == "restart") {
    mMachine->Restart(mInstance.get());
  } else if (step[0] == '-') {
    FindTrigger(step.substr(1))->Deactivate(mInstance.get());
  } else {
    FindTrigger(step)->Activate(mInstance.get());
  }
}

void MachineRunner::Run(const std::vector<std::string>& steps) {
  Reset();
  // Reset leaves the new instance unstarted, so the restart has to come before the first step.
  mMachine->Restart(mInstance.get());
  for (const std::string& step : steps)
    Step(step);
  Drain();
}

} // namespace chsmtest
