/*
 * Sets up the engine once for the whole test program and gives tests two ways to watch it:
 * EventRecorder turns the events an entity is notified of into text, and RecordingDevice logs
 * audio calls in vectors. InitializeOnce is reached from the gtest environment, from EntityHarness
 * and from Device(), and the first caller does the work. The audio device is shared by all tests,
 * so its records last from one test to the next until Clear (streams) and ClearSounds (sounds,
 * frames, reverbs) are called.
 */
#include "component_harness.h"
#include "testing/skull_streams.h"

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

// Registered during static initialisation, so gtest runs SetUp before the first test; gtest owns
// and deletes the environment.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ComponentEnvironment);

} // namespace

void InitializeOnce() {
  // The lambda runs only while sDone is first initialised; later calls fall through. Nothing
  // inside it may call Device() or build an EntityHarness, since both re-enter InitializeOnce and
  // entering a static's initialisation recursively is undefined.
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    // Installed for the whole program: streams loaded as assets keep the
    // device data of the device that loaded them.
    vix::lev2::AudioDevice::ReplaceDevice(new RecordingDevice());
    DataFolder();
    // Every world controller's start-up loads the skull comment streams.
    vixtest::ServeSkullStreams();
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
  // The cast is unchecked: it holds only while the installed device is the RecordingDevice, so a
  // test must not use Device() after installing another kind.
  return *static_cast<RecordingDevice*>(vix::lev2::AudioDevice::GetDevice());
}

bool EventRecorder::Notify(const vix::event::Event* event) {
  auto* clazz = static_cast<const vix::object::ObjectClass*>(event->GetClass());
  std::string entry = clazz->Name().c_str();
  const vix::reflect::IObjectProperty* name = clazz->Description().FindProperty("Name");
  if (name != nullptr) {
    // The inner block destroys the writer and the stream before text is read, so whatever they
    // write on closing is included.
    vix::ResizableString text;
    {
      vix::stream::ResizableStringOutputStream output(text);
      vix::reflect::serialize::XMLSerializer writer(output);
      name->Serialize(writer, event);
    }
    std::string value(text.c_str(), text.length());
    // Strips every double quote, also those inside the value: a Name written as "Open" gives the
    // entry "<class>:Open".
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
  // The entity is given the addresses of mDescription and mScene. Both are declared before
  // mEntity, so they are destroyed after it; keep that order.
  mEntity = std::make_unique<vix::ent::Entity>(&mDescription, &mScene);
  mpRecorder = new EventRecorder(mEntity.get());
  mEntity->GetComponents().AddComponent(mpRecorder);
}

void EntityHarness::SetDescriptionVariable(const char* name, const char* value) {
  auto& map = mDescription.GetVariableMap();
  // Setting the same name twice replaces the value.
  auto it = map.find(vix::AddPooledString(name));
  if (it != map.end())
    it->second = vix::AddPooledString(value);
  else
    map.insert(vix::AddPooledString(name), vix::AddPooledString(value));
}

std::string CallFunction(vix::Object* object, const char* name, std::initializer_list<const char*> arguments) {
  auto* clazz = static_cast<const vix::object::ObjectClass*>(object->GetClass());
  const vix::reflect::IObjectFunctor* functor = clazz->Description().FindFunctor(name);
  // EXPECT_NE reports the failure but carries on, so the return below is what keeps the null
  // functor from being used.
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
    // The functor writes its return value through this wrapper into text; a function that writes
    // none leaves text empty.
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

// A null handle is logged in mPlays but not in mLive, so a failed play can be seen by tests while
// GetStreamTime answers -1 for it.
vix::lev2::AudioStreamHandle RecordingDevice::DoPlayStream(vix::lev2::AudioStream* stream) {
  vix::lev2::AudioStreamHandle handle = AudioDeviceNULL::DoPlayStream(stream);
  mPlays.push_back(handle);
  if (handle != nullptr)
    mLive.push_back(handle);
  return handle;
}

float RecordingDevice::GetStreamTime(vix::lev2::AudioStreamHandle handle) {
  if (std::find(mLive.begin(), mLive.end(), handle) == mLive.end())
    return -1.0f;
  const float time = AudioDeviceNULL::GetStreamTime(handle);
  // The end itself still counts as playing: with a length of 2.0, time 2.0 is returned as it is
  // and 2.01 becomes -1.
  return time > GetStreamPlaybackLength(handle) ? -1.0f : time;
}

void RecordingDevice::DoStopStream(vix::lev2::AudioStreamHandle handle) {
  mStops.push_back(handle);
  mLive.erase(std::remove(mLive.begin(), mLive.end(), handle), mLive.end());
  AudioDeviceNULL::DoStopStream(handle);
}

// Calls the base class directly, so these stops are not logged in mStops.
void RecordingDevice::Clear() {
  for (auto handle : mPlays)
    AudioDeviceNULL::DoStopStream(handle);
  mVolumes.clear();
  mSubMixes.clear();
  mPlays.clear();
  mStops.clear();
  mLive.clear();
}

void RecordingDevice::DoPlaySound(vix::lev2::AudioInstrumentPlayback* playback) {
  // The active count stands for voices still sounding. No voice plays here, so it stays up until
  // DoStopSound, DoStopAllVoices, EndSound or a reset lowers it.
  playback->SetActiveCount(playback->GetNumVoices());
  mSoundPlays.push_back(SoundPlay{playback, playback->GetProgram(), playback->GetPlayParam()});
}

void RecordingDevice::DoStopSound(vix::lev2::AudioInstrumentPlayback* playback) {
  mSoundStops.push_back(playback);
  playback->SetActiveCount(0);
}

void RecordingDevice::DoSetSoundSpatial(vix::lev2::AudioInstrumentPlayback* playback,
                                        const vix::TVector3<float>& position) {
  mPositions.emplace_back(playback, position);
}

// Counted apart: the playbacks silenced here are not added to mSoundStops.
void RecordingDevice::DoStopAllVoices() {
  ++miStopAllVoices;
  for (int i = 0; i < kmaxplaybacks; ++i)
    GetPlayback(i).SetActiveCount(0);
}

void RecordingDevice::Update(float dt) {
  // The base class steps first, so the frame holds the settings as they stand after the update.
  AudioDeviceNULL::Update(dt);
  mFrames.push_back(Frame{dt, GetListenerPos(), GetListenerUp(), GetListenerForward(), GetDistanceScale(),
                          GetDistanceMin(), GetDistanceMax(), GetDistanceAttenPower()});
}

void RecordingDevice::SetReverbProperties(const vix::lev2::AudioReverbProperties* properties) {
  // A copy, so the caller may change or free its properties afterwards. Only the six fields below
  // are carried over; a test that checks another needs it added here.
  vix::lev2::AudioReverbProperties copy;
  copy.mfDecayTime = properties->mfDecayTime;
  copy.mfReflections = properties->mfReflections;
  copy.mfReverbDelay = properties->mfReverbDelay;
  copy.mfModulationDepth = properties->mfModulationDepth;
  copy.mfEnvDiffusion = properties->mfEnvDiffusion;
  copy.mfRoom = properties->mfRoom;
  mReverbs.push_back(copy);
}

// Leaves the stream records alone; those belong to Clear.
void RecordingDevice::ClearSounds() {
  ResetPlaybacks();
  mSoundPlays.clear();
  mSoundStops.clear();
  mPositions.clear();
  mFrames.clear();
  mReverbs.clear();
  miStopAllVoices = 0;
  SetListener({}, {}, {});
  mfDistanceScale = 0.01f;
  mfDistanceMin = 1.0f;
  mfDistanceMax = 10000.0f;
  mfDistanceAttenPower = 1.4f;
  // The mix groups stay in the map; only their levels are reset.
  for (auto it = mMixGroups.begin(); it != mMixGroups.end(); ++it)
    (*it).second = 1.0f;
}

} // namespace comptest
