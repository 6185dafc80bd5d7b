#include "component_harness.h"

#include "common/triggers/world_classes.h"
#include "testing/served_folder.h"
#include "vix/object/Event.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/serialize/TextDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <algorithm>

namespace comptest {

namespace {

class ComponentEnvironment : public ::testing::Environment {
public:
  void SetUp() override { InitializeOnce(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ComponentEnvironment);

} // namespace

void InitializeOnce() {
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    // Installed for the whole program: streams loaded as assets keep the
    // device data of the device that loaded them.
    vix::lev2::AudioDevice::ReplaceDevice(new RecordingDevice());
    DataFolder();
    return true;
  }();
  (void)sDone;
}

const std::string& DataFolder() {
  static const std::string sPath = vixtest::ServedDataFolder().Path() + "/";
  return sPath;
}

std::string WriteDataFile(const std::string& name, const std::string& bytes) {
  return vixtest::ServedDataFolder().Write(name, bytes);
}

RecordingDevice& Device() {
  InitializeOnce();
  return *static_cast<RecordingDevice*>(vix::lev2::AudioDevice::GetDevice());
}

bool EventRecorder::Notify(const vix::event::Event* event) {
  auto* clazz = static_cast<const vix::object::ObjectClass*>(event->GetClass());
  std::string entry = clazz->Name().c_str();
  const vix::reflect::IObjectProperty* name = clazz->Description().FindProperty("Name");
  if (name != nullptr) {
    vix::ResizableString text;
    {
      vix::stream::ResizableStringOutputStream output(text);
      vix::reflect::serialize::XMLSerializer writer(output);
      name->Serialize(writer, event);
    }
    std::string value(text.c_str(), text.length());
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    entry += ":" + value;
  }
  mEvents.push_back(entry);
  if (mHook)
    mHook(event);
  return false;
}

EntityHarness::EntityHarness(const char* name) {
  InitializeOnce();
  mDescription.SetName(name);
  mEntity = std::make_unique<vix::ent::Entity>(&mDescription, &mScene);
  mpRecorder = new EventRecorder(mEntity.get());
  mEntity->GetComponents().AddComponent(mpRecorder);
}

void EntityHarness::SetDescriptionVariable(const char* name, const char* value) {
  auto& map = mDescription.GetVariableMap();
  auto it = map.find(vix::AddPooledString(name));
  if (it != map.end())
    it->second = vix::AddPooledString(value);
  else
    map.insert(vix::AddPooledString(name), vix::AddPooledString(value));
}

std::string CallFunction(vix::Object* object, const char* name, std::initializer_list<const char*> arguments) {
  auto* clazz = static_cast<const vix::object::ObjectClass*>(object->GetClass());
  const vix::reflect::IObjectFunctor* functor = clazz->Description().FindFunctor(name);
  EXPECT_NE(functor, nullptr) << name;
  if (functor == nullptr)
    return "<no function>";
  std::unique_ptr<vix::reflect::IInvokation> call(functor->CreateInvokation());
  EXPECT_EQ(call->GetNumParameters(), int(arguments.size())) << name;
  int index = 0;
  for (const char* argument : arguments)
    EXPECT_TRUE(vix::reflect::SetParameterFromString(*call, index++, argument)) << name << " " << argument;
  vix::ResizableString text;
  {
    vix::stream::ResizableStringOutputStream output(text);
    vix::reflect::serialize::XMLSerializer writer(output);
    vix::reflect::BidirectionalSerializer result(writer);
    functor->Invoke(object, call.get(), &result);
  }
  return std::string(text.c_str(), text.length());
}

std::vector<std::string> FunctionNames(const vix::rtti::Class* clazz) {
  std::vector<std::string> names;
  for (const auto& entry : static_cast<const vix::object::ObjectClass*>(clazz)->Description().Functors())
    names.push_back(entry.first.c_str());
  return names;
}

void RecordingDevice::SetStreamVolume(vix::lev2::AudioStreamHandle handle, float volume) {
  mVolumes.emplace_back(handle, volume);
}

void RecordingDevice::SetStreamSubMix(vix::lev2::AudioStreamHandle handle, float a, float b, float c) {
  mSubMixes.emplace_back(handle, SubMix{a, b, c});
}

vix::lev2::AudioStreamHandle RecordingDevice::DoPlayStream(vix::lev2::AudioStream* stream) {
  vix::lev2::AudioStreamHandle handle = AudioDeviceNULL::DoPlayStream(stream);
  mPlays.push_back(handle);
  return handle;
}

void RecordingDevice::DoStopStream(vix::lev2::AudioStreamHandle handle) {
  mStops.push_back(handle);
  AudioDeviceNULL::DoStopStream(handle);
}

void RecordingDevice::Clear() {
  for (auto handle : mPlays)
    AudioDeviceNULL::DoStopStream(handle);
  mVolumes.clear();
  mSubMixes.clear();
  mPlays.clear();
  mStops.clear();
}

} // namespace comptest
