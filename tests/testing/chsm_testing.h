// Helpers of the state-machine tests: the set-up done once (classes, a
// "data://" folder), fixture files, and readable records of what a machine
// hands back.
#pragma once

#include "pkg/chsm/asset.h"
#include "pkg/chsm/machine.h"
#include "pkg/chsm/policy.h"
#include "pkg/chsm/readscope.h"
#include "vix/stream/input_stream.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/object/ObjectClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace chsmtest {

// Reads one object from its XML text; null when the text does not read as a whole.
inline vix::Object* ReadXml(const std::string& text) {
  vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::rtti::ICastable* instance = nullptr;
  if (!vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance)) {
    delete instance;
    return nullptr;
  }
  return static_cast<vix::Object*>(vix::Object::GetClassStatic()->Cast(instance));
}


void InitializeOnce();
// The temporary folder served as "data://", with a trailing slash.
const std::string& DataFolder();
// The full name of a fixture under tests/data/chsm.
std::string FixturePath(const std::string& name);
// The fixture's contents.
std::string ReadFixture(const std::string& name);
// Writes a file under the data folder (creating its folders).
std::string WriteDataFile(const std::string& name, const std::string& bytes);
// The fixture read as an object and written in the binary form.
std::string BinaryCopy(const std::string& name);

// An asset around the fixture's tree (checked like the loader checks it);
// the asset is empty when the file does not read or check.
std::unique_ptr<vix::chsm::ComponentAsset> LoadFixture(const std::string& name);

// One word per action: the value of an event action's scene-variable event,
// the class name of any other action.
std::string Describe(const vix::chsm::Action* action);
std::string Describe(const vix::vector<const vix::chsm::Action*>& actions);

// The names of the states active for the instance, in tree order.
std::string ActiveStates(vix::chsm::Component* root, vix::chsm::ComponentInstance* instance);

// Runs steps on one instance of a fixture machine (without owner) and keeps
// the actions handed back. Steps: a trigger name activates the trigger under
// "/Machine/Trigger", "-" and a name deactivates it, "!" drains the queue,
// "tick" sweeps the triggers, "restart" restarts the machine.
class MachineRunner {
public:
  // Loads the fixture; Machine() is null when it does not load.
  explicit MachineRunner(const std::string& fixture);

  vix::chsm::Machine* Machine() const { return mMachine; }
  vix::chsm::ComponentInstance* Instance() const { return mInstance.get(); }
  vix::chsm::ComponentAsset& Asset() const { return *mAsset; }
  const vix::chsm::Trigger* FindTrigger(const std::string& name) const;
  template <typename T> T* Find(const char* path) const {
    return static_cast<T*>(T::GetClassStatic()->Cast(mMachine->FindByPath(path)));
  }

  // A fresh instance, restarted, the steps, then a final drain.
  void Run(const std::vector<std::string>& steps);
  void Step(const std::string& step);
  void Drain();
  // A new instance, not started; the log is cleared.
  void Reset();

  std::string& Log() { return mLog; }
  std::string Active() const { return ActiveStates(mMachine, mInstance.get()); }

private:
  std::unique_ptr<vix::chsm::ComponentAsset> mAsset;
  vix::chsm::Machine* mMachine = nullptr;
  std::unique_ptr<vix::chsm::ComponentInstance> mInstance;
  std::string mLog;
};

// One row of a machine table: steps in, every action handed back (in order)
// and the active states at the end.
struct RunCase {
  const char* name;
  std::vector<std::string> steps;
  std::string actions;
  std::string active;
};

template <size_t N> void CheckCases(MachineRunner& runner, const RunCase (&cases)[N]) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    runner.Run(c.steps);
    EXPECT_EQ(runner.Log(), c.actions);
    EXPECT_EQ(runner.Active(), c.active);
  }
}

template <typename F> std::string CaptureOutput(F&& function) {
  ::testing::internal::CaptureStdout();
  function();
  return ::testing::internal::GetCapturedStdout();
}

} // namespace chsmtest
