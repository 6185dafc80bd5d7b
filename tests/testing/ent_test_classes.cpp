#include "testing/ent_test_classes.h"

#include "vix/kernel/string_utils.h"
#include "vix/reflect/ObjectPropertyType.h"

using vix::reflect::DirectObjectPropertyType;

namespace enttest {

void InitializeClassesOnce() {
  // The initialiser of a local static runs on the first call only, so any test may call this again
  // at no cost.
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sDone;
}

std::string& Log() {
  // Made on first use, so it is ready whatever the order of static initialisation. Callers get the
  // string itself and can clear it.
  static std::string sLog;
  return sLog;
}

// Raised by the constructor and lowered by the destructor, derived instances included, so a test
// can see whether its components were destroyed.
int RecordingInst::sLiving = 0;

void MotionData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "motion");
  auto& d = GetClassStatic()->Description();
  // Each property is tied to its member by a member pointer, so a value read under that name lands
  // in the field CreateComponent uses.
  d.AddProperty("Speed", new DirectObjectPropertyType<float>(&MotionData::speed));
  d.AddProperty("Handles", new DirectObjectPropertyType<bool>(&MotionData::handles));
  d.AddProperty("Tag", new DirectObjectPropertyType<vix::PoolString>(&MotionData::tag));
}

vix::ent::ComponentInst* MotionData::CreateComponent(vix::ent::Entity* entity) const {
  // The answer and tag are copied into the instance: changing the data afterwards does not alter
  // components already made.
  return new RecordingInst(this, entity, handles, tag);
}

vix::ent::ComponentInst* DerivedMotionData::CreateComponent(vix::ent::Entity* entity) const {
  return new DerivedRecordingInst(this, entity, handles, tag);
}

void AudioData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "audio");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Handles", new DirectObjectPropertyType<bool>(&AudioData::handles));
  d.AddProperty("Tag", new DirectObjectPropertyType<vix::PoolString>(&AudioData::tag));
}

vix::ent::ComponentInst* AudioData::CreateComponent(vix::ent::Entity* entity) const {
  return new RecordingInst(this, entity, handles, tag);
}

// An unset tag becomes an empty string, and the entries then read like "update:;".
RecordingInst::RecordingInst(const vix::ent::ComponentData* data, vix::ent::Entity* entity,
                             bool handles, vix::PoolString tag)
    : RTTIType(data, entity), mbHandles(handles), mTag(tag.IsSet() ? tag.c_str() : "") {
  ++sLiving;
}

RecordingInst::~RecordingInst() { --sLiving; }

void RecordingInst::DoUpdate(vix::ent::SceneInst*) { Log() += "update:" + mTag + ";"; }
void RecordingInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>& start) {
  // Kept so that a test can compare the matrix the component was started with.
  started_with = start;
  Log() += "start:" + mTag + ";";
}
void RecordingInst::DoStop(vix::ent::SceneInst*) { Log() += "stop:" + mTag + ";"; }
// The event is not looked at, so null is accepted, and the call is logged whichever answer is
// given.
bool RecordingInst::Notify(const vix::event::Event*) {
  Log() += "notify:" + mTag + ";";
  return mbHandles;
}

void HiddenData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "hidden"); }

vix::ent::ComponentInst* HiddenData::CreateComponent(vix::ent::Entity* entity) const {
  return new HiddenInst(this, entity);
}

void TestArchetype::DoCompose() {
  // A motion component already in the table keeps its values, and composing again adds no second
  // one.
  if (GetComponentDataTable().GetTypedData<MotionData>() != nullptr)
    return;
  auto* motion = new MotionData;
  motion->speed = 1;
  // Marks the component added here: its instance logs "start:composed;", apart from those a test
  // tagged itself.
  motion->tag = vix::AddPooledString("composed");
  GetComponentDataTable().AddComponent(motion);
}

// The entity hooks log bare words without a tag, so "startentity;" cannot be taken for a
// component's "start:" entry.
void TestArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity*) const {
  Log() += "link;";
}
void TestArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&,
                                  vix::ent::Entity*) const {
  Log() += "startentity;";
}
void TestArchetype::DoStopEntity(vix::ent::SceneInst*, vix::ent::Entity*) const {
  Log() += "stopentity;";
}

TestDrawable::TestDrawable(vix::ent::Entity* entity, bool handles, const char* tag)
    : RTTIType(entity), mbHandles(handles), mTag(tag) {}

bool TestDrawable::Notify(const vix::event::Event* event) {
  // With the tag "a", a PingEvent gives "draw:a:PingEvent;" and a null event gives "draw:a:null;".
  Log() += "draw:" + mTag + ":" + (event != nullptr ? event->GetClass()->Name().c_str() : "null") +
           ";";
  return mbHandles;
}

} // namespace enttest

VIX_RTTI_IMPLEMENT(enttest::MotionData, "TestMotionData");
VIX_RTTI_IMPLEMENT(enttest::DerivedMotionData, "TestDerivedMotionData");
VIX_RTTI_IMPLEMENT(enttest::AudioData, "TestAudioData");
VIX_RTTI_IMPLEMENT(enttest::RecordingInst, "TestRecordingInst");
VIX_RTTI_IMPLEMENT(enttest::DerivedRecordingInst, "TestDerivedRecordingInst");
VIX_RTTI_IMPLEMENT(enttest::TestArchetype, "TestArchetype");
VIX_RTTI_IMPLEMENT(enttest::TestDrawable, "TestDrawable");
VIX_RTTI_IMPLEMENT(enttest::PingEvent, "PingEvent");
VIX_RTTI_IMPLEMENT(enttest::HiddenData, "TestHiddenData");
VIX_RTTI_IMPLEMENT(enttest::HiddenInst, "TestHiddenInst");
VIX_RTTI_IMPLEMENT(enttest::TestScene, "TestScene");

#include "vix/file/file_env.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

namespace enttest {

std::string WriteXml(const vix::Object& object) {
  vix::ResizableString text;
  {
    // The writer and the stream end with this block, before the text is copied out.
    vix::stream::ResizableStringOutputStream output(text);
    vix::reflect::serialize::XMLSerializer writer(output);
    object.Write(writer);
  }
  return std::string(text.c_str(), text.length());
}

vix::Object* ReadXml(const std::string& text, std::string* out) {
  vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::rtti::ICastable* instance = nullptr;
  // Output is captured only on request. gtest allows one capture of standard output at a time, so
  // a caller that passes out must not be capturing already.
  if (out != nullptr)
    testing::internal::CaptureStdout();
  bool ok = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  // Ends the capture before the result is looked at, so a failed read still hands over the lines
  // it printed and later output is not swallowed.
  if (out != nullptr)
    *out = testing::internal::GetCapturedStdout();
  if (!ok) {
    // A failed read may have made part of an object; deleting null does nothing.
    delete instance;
    return nullptr;
  }
  return static_cast<vix::Object*>(instance);
}

void UseDataFolder() {
  static bool sDone = [] {
    // Starts from the context of "data" and changes only the base folder and its use as a prefix.
    vix::SFileDevContext context = vix::CFileEnv::GetUrlBaseContext("data");
    // An empty name gives the folder itself with its trailing slash.
    context.SetFilesystemBase(DataPath(""));
    context.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", context);
    return true;
  }();
  (void)sDone;
}

std::string DataPath(const std::string& name) {
  return std::string(VIX_TEST_DATA_DIR) + "/ent/" + name;
}

} // namespace enttest
