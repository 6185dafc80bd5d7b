// The script controllable's data, its records, the loading filter and the
// loading of script files into records.
#include "common/components/control/ScriptControllable.h"

#include "common/components/audio/AudioStream.h"
#include "common/components/control/Variables.h"
#include "pkg/ent/entity.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/object/Event.h"
#include "vix/reflect/DirectObjectMapProperty.h"

#include "vix/mem/system_heap.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolv::ent {

using vix::PoolString;

///////////////////////////////////////////////////////////////////////////////
// Data

void ScriptControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "control");
  auto& d = GetClassStatic()->Description();
  // Exposes the map for loading and editing; the annotations make the editor offer a list of qsc
  // files for each value.
  d.AddProperty("ScriptMap",
                new vix::reflect::DirectObjectMapPropertyType<ScriptMap>(&ScriptControllableData::mScriptMap));
  d.AnnotateProperty("ScriptMap", "editor.map.value.type", "filelist");
  d.AnnotateProperty("ScriptMap", "editor.filetype", "qsc");
}

vix::ent::ComponentInst* ScriptControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new ScriptControllableInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////
// Record

RunningScript::~RunningScript() {
  // Deletes the event still held, as the record owns it.
  SetEvent(nullptr);
  // Only a timeline made for this record alone is deleted, entries first. mpTimeline may be shared
  // with other records and is left untouched.
  if (mpOwnTimeline != nullptr) {
    for (auto& entry : *mpOwnTimeline)
      delete entry.second;
    delete mpOwnTimeline;
  }
}

// Takes over the event and deletes the one held before. Passing the pointer already held would
// leave the record with a deleted event.
void RunningScript::SetEvent(vix::event::Event* event) {
  delete mpEvent;
  mpEvent = event;
}

///////////////////////////////////////////////////////////////////////////////
// Filter

namespace {

// Null without a context, without a self, or when the self is no entity; the filter methods then
// have no components to look in.
vix::ent::Entity* SelfEntity(vix::script::ScriptSelfContext* context) {
  vix::Object* self = context != nullptr ? context->GetSelf() : nullptr;
  if (self == nullptr)
    return nullptr;
  return static_cast<vix::ent::Entity*>(vix::ent::Entity::GetClassStatic()->Cast(self));
}

// A text that would split a line, start a comment or bring in another
// variable reference once spliced into a script line.
bool UnsafeValue(const std::string& value) {
  // The '#' counts only as the first character, so "#1" is refused and "no#1" passes. An empty
  // text passes.
  return value.find_first_of("\r\n") != std::string::npos || value.find("$[") != std::string::npos ||
         (!value.empty() && value[0] == '#');
}

// Text beyond the limit is cut off without a message.
void Write(vix::WritableString& out, const std::string& text, size_t limit) {
  out = vix::PieceString(text.c_str(), std::min(text.size(), limit));
}

} // namespace

// An empty result means the directive could not be turned into a statement; the caller's statement
// is then left as it was.
void ScriptControllableFilter::FilterDirective(vix::script::ScriptSelfContext* context, vix::ConstString name,
                                               float& time, vix::WritableString& statement) {
  std::string text;
  FilterSyncLine(context, std::string(name.data(), name.length()), time, text);
  if (!text.empty())
    Write(statement, text, kMaxStatement);
}

// Turns a stream name into the script line that plays it, and gathers the stream's markers in
// mSyncPoints. FilterVariable reads those points, so a sync line has to be filtered before the
// lines that use its markers. On every failure the statement stays empty and time is unchanged.
void ScriptControllableFilter::FilterSyncLine(vix::script::ScriptSelfContext* context, const std::string& stream,
                                              float& time, std::string& statement) {
  statement.clear();
  vix::ent::Entity* entity = SelfEntity(context);
  if (entity == nullptr)
    return;
  auto* streams = entity->GetTypedComponent<AudioStreamComponentInst>();
  if (streams == nullptr)
    return;
  // The name is placed between quotes in the statement below, so a quote or line break in it would
  // end the string early.
  if (stream.find_first_of("\"\r\n") != std::string::npos) {
    vixprintf("ERROR: Audio stream name on entity '%s' cannot be used in a script: %s\n", entity->GetName().c_str(),
              stream.c_str());
    return;
  }
  const auto* data = static_cast<const AudioStreamComponentData*>(streams->GetData());
  const PoolString key = vix::AddPooledString(vix::PieceString(stream.c_str(), stream.size()));
  // The default iterator only fills the case without data; the next line tests data first and so
  // never compares it.
  auto found = data != nullptr ? data->GetStreamMap().find(key) : AudioStreamComponentData::StreamMap::const_iterator();
  if (data == nullptr || found == data->GetStreamMap().end()) {
    vixprintf("ERROR: Audio stream does not exist on entity '%s': %s\n", entity->GetName().c_str(), stream.c_str());
    return;
  }
  vix::lev2::AudioDevice* device = vix::lev2::AudioDevice::GetDevice();
  // Without a loaded stream or an audio device there are no sync points, but the play statement is
  // still written.
  if (found->second != nullptr && device != nullptr) {
    vix::lev2::AudioStreamMarkerMap markers;
    device->GetStreamMarkers(found->second, markers);
    for (const auto& marker : markers)
      mSyncPoints.insert(marker);
    // Lets a script refer to the stream's end by name, like any of its markers.
    mSyncPoints.insert({vix::AddPooledLiteral("END"), device->GetStreamLength(found->second)});
  }
  // The play request runs at the script's start. For a stream "intro" the line reads
  // world.AudioStreamComponentInst:PlayAndSyncScript("intro").
  time = 0.0f;
  statement = "world.AudioStreamComponentInst:PlayAndSyncScript(\"" + stream + "\")";
}

// Looks for the name among the sync points first and then among the entity's variables, so a
// marker hides a variable of the same name. When neither gives a usable text, value is not
// written.
void ScriptControllableFilter::FilterVariable(vix::script::ScriptSelfContext* context, PoolString name,
                                              vix::WritableString& value) {
  auto point = mSyncPoints.find(name);
  if (point != mSyncPoints.end()) {
    char text[32];
    // Prints six decimals, so a marker at 1.5 seconds becomes "1.500000".
    std::snprintf(text, sizeof(text), "%f", double(point->second));
    Write(value, text, kMaxValue);
    return;
  }
  vix::ent::Entity* entity = SelfEntity(context);
  if (entity == nullptr) {
    vixprintf("ERROR: Script variable cannot be filtered because it does not exist as a sync point or an instance "
              "variable: %s\n",
              name.c_str());
    return;
  }
  auto* variables = entity->GetTypedComponent<VariablesComponentInst>();
  if (variables == nullptr) {
    vixprintf("ERROR: %s Script variable cannot be filtered because it does not exist as a sync point or an "
              "instance variable: %s\n",
              entity->GetName().c_str(), name.c_str());
    return;
  }
  const PoolString variable = variables->GetVariable(name);
  if (variable.empty())
    return;
  const std::string text = variable.c_str();
  if (UnsafeValue(text)) {
    vixprintf("ERROR: %s Script variable %s holds a line break, a comment or a variable reference; replaced by "
              "nothing\n",
              entity->GetName().c_str(), name.c_str());
    return;
  }
  Write(value, text, kMaxValue);
}

///////////////////////////////////////////////////////////////////////////////
// Loading

namespace {

// The name a script loads by: its own without its last four characters (its
// extension) when it has more, as a path; `fits` is false when that is no
// path. Worked out once for each name, as the entities of one kind prepare
// the same scripts at every start (kept by text, for the program).
struct LoadName {
  // The defaults stand for a name that is no path. Otherwise text points into the table of
  // LoadNameOf and must not be freed.
  bool fits = false;
  const char* text = "";
};

using NameText = std::basic_string<char, std::char_traits<char>, vix::SystemAllocator<char>>;
// Together with std::equal_to<>, is_transparent lets the map be searched by a string_view without
// building a NameText. Stored keys and searched texts must hash alike, so both go through the
// string_view hash.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// "fx/intro.qsc" loads as "fx/intro", while ".qsc", with just four characters, stays whole. The
// last four characters are cut whatever they are.
LoadName LoadNameOf(PoolString script) {
  static std::mutex sLock;
  static std::unordered_map<NameText, NameText, NameHash, std::equal_to<>,
                            vix::SystemAllocator<std::pair<const NameText, NameText>>>
      sNames;
  // A single null character marks a name that is no path. No text taken from a C string can equal
  // it, so it cannot be mistaken for a real load name.
  static const NameText kNoPath(1, '\0');
  // Held for the whole call, as the lookup and the insertion work on one table shared by all
  // callers.
  std::lock_guard<std::mutex> hold(sLock);
  auto kept = sNames.find(std::string_view(script.c_str()));
  if (kept == sNames.end()) {
    std::string path = script.c_str();
    // A name without room for an extension is loaded as it stands.
    if (path.size() > 4)
      path.resize(path.size() - 4);
    NameText load = kNoPath;
    // Tested before a Path is built from the text; a name that does not fit is remembered too and
    // not worked out again.
    if (vix::file::Path::Fits(path.c_str()))
      load = vix::file::Path(path.c_str()).c_str();
    kept = sNames.emplace(NameText(script.c_str()), std::move(load)).first;
  }
  // The map's entries stay where they are as it grows.
  if (kept->second == kNoPath)
    return LoadName{};
  return LoadName{true, kept->second.c_str()};
}

} // namespace

// Makes one record per script name; an empty name or one already recorded is skipped. The record
// goes in before loading, so a script that cannot be loaded keeps a record without a timeline and
// is not tried or reported again while that record stays.
void ScriptControllableInst::PrepareScript(PoolString script) {
  if (script.empty() || Find(script) != nullptr)
    return;
  auto* record = new RunningScript();
  record->mName = script;
  mRecords.insert(script, record);

  // Makes the entity the script's self while the file loads; the filter finds the audio streams
  // and variables through it.
  vix::script::ScriptSelfContext self(GetEntity());
  const LoadName load = LoadNameOf(script);
  if (load.fits) {
    // A new filter for each script keeps the sync points of one from being seen by the next.
    ScriptControllableFilter filter;
    vix::script::LoadedScript loaded =
        vix::script::LoadSharedScript(vix::ConstString(load.text, std::strlen(load.text)), &filter);
    record->mpTimeline = loaded.timeline;
    record->mpOwnTimeline = loaded.own;
    // The targets must be in the record before the player gets a pointer to the first of them.
    // Growing or replacing mTargets later would leave that pointer dangling.
    record->mTargets = std::move(loaded.targets);
  }
  if (record->mpTimeline != nullptr)
    record->mPlayer.SetTimeline(record->mpTimeline, record->mTargets.empty() ? nullptr : &record->mTargets[0]);
  else
    vixprintf("WARNING: Script %s not found!\n", script.c_str());
}

void ScriptControllableInst::PrepareScripts() {
  // Room for every script named, in the list and in the records, at once.
  std::vector<PoolString> names;
  names.reserve(mGroups.size());
  // An upper bound, as groups that share a script add only one record.
  mRecords.reserve(mRecords.size() + mGroups.size());
  for (const auto& entry : mGroups)
    names.push_back(entry.second);
  // Runs over the copied names, so no iterator into mGroups is held while scripts load.
  for (const PoolString& name : names)
    PrepareScript(name);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::ScriptControllableData, "ScriptControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::ScriptControllableInst, "ScriptControllableInst");
