// The script controllable's runtime: group, record and queue tables, the
// per-frame update of every record, and the events that start scripts.
#include "common/archetypes/PlayerArchetype.h"
#include "common/application/invokationcontext.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/ScriptControllable.h"
#include "common/events/collision_events.h"
#include "common/events/script_events.h"
#include "common/events/surface_events.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"
#include "vix/application/application.h"
#include "vix/file/file_env.h"
#include "vix/file/path.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/prefetch.h"
#include "vix/kernel/random.h"
#include "vix/object/Event.h"
#include "vix/reflect/ObjectFunctor.h"

#include <cstdint>
#include <cstring>

namespace tolv::ent {

using vix::PoolString;
using vix::lev2::AudioDevice;

// Runs the scripts of one entity, each through a record found by script name. A start reuses the
// record or prepares one, and Advance then steps the records by audio stream time, accumulated
// time or frame time. During its update a record is mpCurrent and its event is on the invocation
// context, so the stream calls work only from inside a running script. Queued requests wait until
// their script's player time is below zero. Notify turns events into group names, which Group
// resolves to scripts.
TolvScriptInvokationContext* CurrentInvokationContext() {
  vix::Application* application = vix::AppContextStack::GetRef().GetCurrentApplication();
  vix::Object* context = application != nullptr ? application->GetInvokationContext() : nullptr;
  if (context == nullptr)
    return nullptr;
  return static_cast<TolvScriptInvokationContext*>(TolvScriptInvokationContext::GetClassStatic()->Cast(context));
}

namespace {

// A clone of the context's current event (null for none) and its receiver.
ScriptControllableInst::Request RequestFromContext() {
  TolvScriptInvokationContext* context = CurrentInvokationContext();
  if (context == nullptr)
    return {nullptr, nullptr};
  const vix::event::Event* event = context->GetEvent();
  // The request may wait in the queue after the context has popped the event, so it carries its
  // own copy. The receiver is only pointed to.
  vix::event::Event* clone =
      event != nullptr ? vix::rtti::downcast<vix::event::Event*>(event->Clone()) : nullptr;
  return {clone, context->GetReceiver()};
}

// Pushes on the invocation context for its life, when there is one.
class ContextScope {
public:
  // The context is looked up once and kept, so the pop goes to the context that got the push even
  // if another has become current.
  ContextScope(const vix::event::Event* event, vix::ent::Entity* receiver) : mpContext(CurrentInvokationContext()) {
    if (mpContext != nullptr)
      mpContext->PushEvent(event, receiver);
  }
  ~ContextScope() {
    if (mpContext != nullptr)
      mpContext->PopEvent();
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

private:
  TolvScriptInvokationContext* mpContext;
};

const vix::ent::Archetype* ArchetypeOf(const vix::ent::Entity* entity) {
  const vix::ent::Archetype* archetype = entity != nullptr ? entity->GetArchetype() : nullptr;
  if (archetype == nullptr)
    return nullptr;
  if (auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
          vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
    return reference->GetReferenced();
  return archetype;
}

bool IsPlayer(const vix::ent::Archetype* archetype) {
  return archetype != nullptr && tolv::PlayerArchetype::GetClassStatic()->Cast(archetype) != nullptr;
}

bool IsAttack(PoolString key) { return DynamicCollisionInst::IsAttackContactKey(key); }

// The group suffix of a player character's name; null for another name.
const char* PlayerSuffix(const char* name) {
  static const char* const kPlayers[][2] = {
      {"/player/grix", "grix"}, {"/player/kesh", "kesh"}, {"/player/tobble", "tobble"}, {"/player/quorr", "quorr"}};
  for (const auto& player : kPlayers)
    if (std::strcmp(name, player[0]) == 0)
      return player[1];
  return nullptr;
}

} // namespace

///////////////////////////////////////////////////////////////////////////////
// Construction

void ScriptControllableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("GetScriptAudioStream", MakeObjectFunctor(&ScriptControllableInst::GetScriptAudioStream));
  d.AddFunctor("QueueScripts", MakeObjectFunctor(&ScriptControllableInst::QueueScripts));
  d.AddFunctor("StartScripts", MakeObjectFunctor(&ScriptControllableInst::StartScripts));
  d.AddFunctor("StopScripts", MakeObjectFunctor(&ScriptControllableInst::StopScripts));
  d.AddFunctor("QueueScript", MakeObjectFunctor(&ScriptControllableInst::QueueScript));
  d.AddFunctor("StartScript", MakeObjectFunctor(&ScriptControllableInst::StartScript));
  d.AddFunctor("StopScript", MakeObjectFunctor(&ScriptControllableInst::StopScript));
  d.AddFunctor("PauseScripts", MakeObjectFunctor(&ScriptControllableInst::PauseScripts));
  d.AddFunctor("SetMultiplex", MakeObjectFunctor(&ScriptControllableInst::SetMultiplex));
}

// The policies matter: mGroups may hold several scripts under one group name, mRecords one record
// per script name. Null data leaves the groups empty.
ScriptControllableInst::ScriptControllableInst(const ScriptControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mGroups(vix::EKEYPOLICY_MULTILUT), mRecords(vix::EKEYPOLICY_LUT) {
  // Four bits for the four stages, 0 to 3, that DoFetchAhead handles.
  SetFetchStages(0b1111u);
  if (data == nullptr)
    return;
  for (const auto& entry : data->GetScriptMap())
    mGroups.insert(entry.first, vix::AddPooledString(entry.second.c_str()));
}

ScriptControllableInst::~ScriptControllableInst() {
  ClearQueue();
  for (auto& entry : mRecords)
    delete entry.second;
}

// Deletes the event clones but not the receivers, which the queue does not own. The table is
// emptied as well, because DoStop and the destructor both come here and the second pass must not
// meet deleted clones.
void ScriptControllableInst::ClearQueue() {
  for (auto& entry : mQueue)
    for (Request& request : entry.second)
      delete request.first;
  mQueue.clear();
}

RunningScript* ScriptControllableInst::Find(PoolString script) {
  auto it = mRecords.find(script);
  return it == mRecords.end() ? nullptr : it->second;
}

const RunningScript* ScriptControllableInst::FindRecord(PoolString script) const {
  auto it = mRecords.find(script);
  return it == mRecords.end() ? nullptr : it->second;
}

// Copies the names out, so callers hold no iterator into mGroups while they start or stop scripts.
// The walk counts on find giving the first entry of the key and on equal keys lying side by side.
// An unknown group gives an empty list.
std::vector<PoolString> ScriptControllableInst::Group(PoolString group) const {
  std::vector<PoolString> names;
  for (auto it = mGroups.find(group); it != mGroups.end() && it->first == group; ++it)
    names.push_back(it->second);
  return names;
}

///////////////////////////////////////////////////////////////////////////////
// Starting and stopping

bool ScriptControllableInst::HoldsScript(PoolString script) const {
  for (const auto& entry : mGroups)
    if (entry.second == script)
      return true;
  return false;
}

void ScriptControllableInst::ReportUnheld(const char* what, PoolString name) const {
  const char* file = mpCurrent != nullptr ? mpCurrent->mName.c_str() : ScriptRequestSource::Current();
  const PoolString entity = GetEntity() != nullptr ? GetEntity()->GetName() : PoolString();
  vixprintf("ERROR: Entity '%s' starts the %s \"%s\", which no script group of its data holds (asked by %s)\n",
            entity.c_str() != nullptr ? entity.c_str() : "", what, name.c_str() != nullptr ? name.c_str() : "",
            file != nullptr ? file : "the program");
}

namespace {

// Whether the name is the path of a script file that exists.
bool IsScriptFile(PoolString script) {
  const char* name = script.c_str();
  return name != nullptr && name[0] != '\0' && vix::file::Path::Fits(name) &&
         vix::CFileEnv::DoesFileExist(vix::file::Path(name));
}

} // namespace

void ScriptControllableInst::StartScript(PoolString script) {
  RunningScript* record = Find(script);
  // A name that is neither held by a group nor a script file would start an
  // empty script that ends unseen.
  if (record == nullptr && !HoldsScript(script) && !IsScriptFile(script)) {
    ReportUnheld("script", script);
    return;
  }
  if (record != nullptr) {
    // With the old stream left in place, Advance would take its step from that stream's time and
    // pull the restarted script to it.
    record->mStream = nullptr;
    record->mPlayer.Start();
    Request request = RequestFromContext();
    // Asked again because a null pair does not tell whether a context exists. With a context,
    // event and receiver are both replaced, even by null; without one, only the event is cleared.
    if (CurrentInvokationContext() != nullptr) {
      record->SetEvent(request.first);
      record->mpReceiver = request.second;
    } else {
      record->SetEvent(nullptr);
    }
  } else {
    PrepareScript(script);
    record = Find(script);
    if (record != nullptr) {
      record->mStream = nullptr;
      record->mPlayer.Start();
    }
  }
  if (record != nullptr) {
    // A count of 0 makes the script run every frame, so a start undoes an earlier SetMultiplex and
    // the period has to be set again afterwards.
    record->miMultiplexCount = 0;
    record->miMultiplexSlot = 0;
    record->mfAccumulatedTime = 0.0f;
  }
}

void ScriptControllableInst::StopScript(PoolString script) {
  if (RunningScript* record = Find(script))
    record->mPlayer.Stop();
}

// Event and receiver are captured now, not when the script starts. Advance looks for requests only
// under the names of existing records, so a request for a script without a record just waits.
void ScriptControllableInst::QueueScript(PoolString script) { mQueue[script].push_back(RequestFromContext()); }

void ScriptControllableInst::QueueScripts(PoolString group) {
  for (const PoolString& name : Group(group))
    QueueScript(name);
}

void ScriptControllableInst::StartScripts(PoolString group) {
  for (const PoolString& name : Group(group))
    StartScript(name);
}

void ScriptControllableInst::StopScripts(PoolString group) {
  for (const PoolString& name : Group(group))
    StopScript(name);
}

void ScriptControllableInst::SkipScripts(PoolString group) {
  for (const PoolString& name : Group(group))
    SkipScript(name);
}

void ScriptControllableInst::StopAllScripts() {
  for (auto& entry : mRecords)
    entry.second->mPlayer.Stop();
}

void ScriptControllableInst::PauseScripts(bool paused) { mbPaused = paused; }

// Makes the records of a script file run on one frame out of count. Only the part after the last
// slash is compared, so a file given with its directory never matches, and equal file names in
// different directories all do. Records prepared later are not affected.
void ScriptControllableInst::SetMultiplex(int count, PoolString file) {
  const char* wanted = file.c_str() != nullptr ? file.c_str() : "";
  for (auto& entry : mRecords) {
    const char* name = entry.first.c_str() != nullptr ? entry.first.c_str() : "";
    const char* slash = std::strrchr(name, '/');
    if (std::strcmp(slash != nullptr ? slash + 1 : name, wanted) != 0)
      continue;
    RunningScript* record = entry.second;
    // Below 1 the script runs every frame: no period, no draw.
    if (count < 1) {
      record->miMultiplexCount = 1;
      record->miMultiplexSlot = 0;
    } else {
      record->miMultiplexCount = count;
      // The random slot spreads the records over the period. With a count of 4 and a draw of 10
      // the slot is 2, so the script runs on frames 2, 6, 10 and so on.
      record->miMultiplexSlot = vix::Rand() % count;
    }
    record->mfAccumulatedTime = 0.0f;
  }
}

bool ScriptControllableInst::HasScriptGroup(PoolString group) const {
  auto it = mGroups.find(group);
  return it != mGroups.end() && !it->second.empty();
}

///////////////////////////////////////////////////////////////////////////////
// Streams

int ScriptControllableInst::GetScriptAudioStream() {
  RunningScript* record = mpCurrent;
  if (record == nullptr || record->mStream == nullptr)
    return 0;
  // The handle as a script integer; a handle never maps to 0.
  const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->mStream));
  // Only the low 32 bits are kept, so the number cannot be turned back into a handle. A handle of
  // 0x100000000 has low bits 0 and gives 1, since 0 already means no stream.
  return bits != 0 ? int(bits) : 1;
}

// Makes the stream the clock of the script being updated. The name is kept beside the handle
// because SkipScript and Advance stop the stream by name.
void ScriptControllableInst::AttachStreamToScript(vix::lev2::AudioStreamHandle stream, PoolString name) {
  RunningScript* record = mpCurrent;
  if (record == nullptr) {
    vixprintf("WARNING: ScriptControllableInst::AttachStreamToScript invoked outside of Script execution context\n");
    return;
  }
  AudioDevice* device = AudioDevice::GetDevice();
  record->mStream = stream;
  record->mStreamName = name;
  record->mfStreamLength = device->GetStreamPlaybackLength(stream);
  // Brings the player to the stream's time: with the stream at 0.5 and the player at 0.2, 0.3 is
  // added.
  record->mPlayer.AddTime(device->GetStreamTime(stream) - record->mPlayer.GetTime());
}

void ScriptControllableInst::SkipScript(PoolString script) {
  RunningScript* record = Find(script);
  if (record == nullptr || record->mPlayer.IsDone() || record->mStream == nullptr)
    return;
  // With a stream length of 12 and a player time of 4.5 the player advances by 7.5, to the
  // stream's end.
  record->mPlayer.AdvanceTime(record->mfStreamLength - record->mPlayer.GetTime());
  if (auto* streams = GetEntity()->GetTypedComponent<AudioStreamComponentInst>())
    streams->Stop(record->mStreamName);
  record->mStream = nullptr;
}

///////////////////////////////////////////////////////////////////////////////
// Update

bool ScriptControllableInst::DoNotify(vix::ent::SceneInst*) {
  return mpData == nullptr || mpData->GetScriptMap().empty();
}

void ScriptControllableInst::DoUpdate(vix::ent::SceneInst* scene) { Advance(scene->mfDeltaTime); }

void ScriptControllableInst::Advance(float dt) {
  // Counted before the pause test, so a multiplexed script may resume at another point of its
  // period. The paused time itself is not accumulated.
  ++miFrameCount;
  if (mbPaused)
    return;
  // A statement may prepare a new script, which moves the table's entries:
  // the walk goes over the records held now (their addresses never change)
  // and a new record is first updated in the next frame. The list's storage
  // is kept between frames.
  std::vector<RunningScript*> walk;
  walk.swap(mWalk);
  walk.clear();
  for (const auto& entry : mRecords)
    walk.push_back(entry.second);
  AudioDevice* device = AudioDevice::GetDevice();
  for (RunningScript* record : walk) {
    float step = dt;
    if (record->mStream != nullptr) {
      const float t = device->GetStreamTime(record->mStream);
      const float e = record->mPlayer.GetTime();
      // A negative stream time once the player is past zero is taken as the end of the stream: the
      // handle is dropped and this frame falls back to dt.
      if (t < 0.0f && e > 0.0f) {
        if (auto* streams = GetEntity()->GetTypedComponent<AudioStreamComponentInst>())
          streams->Stop(record->mStreamName);
        record->mStream = nullptr;
      } else {
        // The player follows the stream, not the frame: with the stream at 3.1 and the player at
        // 3.0 the step is 0.1, whatever dt is.
        step = t - e;
      }
    } else if (record->miMultiplexCount > 1) {
      // Added before the slot test, so skipped frames are made up for: with a period of 4 and a dt
      // of 0.02 the script gets 0.08 every fourth frame.
      record->mfAccumulatedTime += dt;
      if (miFrameCount % record->miMultiplexCount != record->miMultiplexSlot)
        continue;
      step = record->mfAccumulatedTime;
      record->mfAccumulatedTime = 0.0f;
    }
    // Set only after the skip above, which would otherwise leave mpCurrent pointing at a record
    // that is not being updated.
    mpCurrent = record;
    {
      // The statements see the event and receiver held by the record. The block ends before the
      // queue check, so the event is off the context before SetEvent replaces it.
      ContextScope scope(record->mpEvent, record->mpReceiver);
      ScriptRequestSource source(record->mName.c_str(), GetEntity());
      if (!record->mPlayer.Update(step))
        vixprintf("ScriptPlayer %s Tick failed at time %f\n", record->mName.c_str(),
                  double(record->mPlayer.GetTime()));
    }
    if (record->mPlayer.GetTime() < 0.0f && !mQueue.empty()) {
      auto queued = mQueue.find(record->mName);
      if (queued != mQueue.end() && !queued->second.empty()) {
        // The newest request goes first: with A queued before B, B runs next. A record takes at
        // most one per frame. Once popped, the clone is out of reach of ClearQueue and goes to the
        // record.
        Request request = queued->second.back();
        queued->second.pop_back();
        record->SetEvent(request.first);
        record->mpReceiver = request.second;
        record->mPlayer.Start();
      }
    }
    mpCurrent = nullptr;
  }
  NoteFetches(walk);
  mWalk.swap(walk);
}

// Fills every slot, with null where there is no record or cursor entry, so no pointer from an
// earlier frame stays behind. An entry that is set implies a record that is set, which
// DueStatement relies on.
void ScriptControllableInst::NoteFetches(const std::vector<RunningScript*>& walk) {
  for (int i = 0; i < kFetchRecords; ++i) {
    const RunningScript* record = size_t(i) < walk.size() ? walk[size_t(i)] : nullptr;
    const auto* entry = record != nullptr ? record->mPlayer.GetCursorEntry() : nullptr;
    mFetchRecord[i] = record;
    mFetchTimeline[i] = entry != nullptr ? record->mPlayer.GetTimeline() : nullptr;
    mFetchEntry[i] = entry;
  }
}

// The stages build on each other: stage 2 reads the records and entries that stage 1 asked for,
// and stage 3 the statements that stage 2 asked for.
void ScriptControllableInst::DoFetchAhead(int stage) const {
  if (stage == 0) {
    vix::PrefetchObject(this);
  } else if (stage == 1) {
    if (!mRecords.empty())
      vix::PrefetchBytes(&*mRecords.begin(), mRecords.size() * sizeof(*mRecords.begin()), 4);
    if (!mWalk.empty())
      vix::PrefetchBytes(mWalk.data(), mWalk.size() * sizeof(RunningScript*), 4);
    for (int i = 0; i < kFetchRecords; ++i) {
      vix::PrefetchObject(mFetchRecord[i]);
      vix::PrefetchObject(mFetchTimeline[i]);
      vix::PrefetchObject(mFetchEntry[i]);
    }
  } else if (stage == 2) {
    for (int i = 0; i < kFetchRecords; ++i)
      vix::PrefetchObject(DueStatement(i));
  } else if (stage == 3) {
    for (int i = 0; i < kFetchRecords; ++i)
      if (const vix::script::CompiledScript* statement = DueStatement(i))
        statement->FetchAhead();
  }
}

// Null when the slot is empty or its entry lies more than kFetchDue past the player's time. With
// the player at 1.5, an entry at 1.5 + kFetchDue still counts.
const vix::script::CompiledScript* ScriptControllableInst::DueStatement(int record) const {
  const auto* entry = mFetchEntry[record];
  if (entry == nullptr || entry->first > mFetchRecord[record]->mPlayer.GetTime() + kFetchDue)
    return nullptr;
  return entry->second;
}

void ScriptControllableInst::DoStop(vix::ent::SceneInst*) {
  StopAllScripts();
  ClearQueue();
}

///////////////////////////////////////////////////////////////////////////////
// Events

bool ScriptControllableInst::Notify(const vix::event::Event* event) {
  using namespace tolv::ent::event;
  if (auto* e = static_cast<const StartScriptEvent*>(StartScriptEvent::GetClassStatic()->Cast(event))) {
    StartScript(e->GetName());
    return true;
  }
  if (auto* e = static_cast<const StartScriptsEvent*>(StartScriptsEvent::GetClassStatic()->Cast(event))) {
    if (mGroups.find(e->GetName()) == mGroups.end())
      ReportUnheld("script group", e->GetName());
    StartScripts(e->GetName());
    return true;
  }
  if (auto* e = static_cast<const StopScriptEvent*>(StopScriptEvent::GetClassStatic()->Cast(event))) {
    StopScript(e->GetName());
    return true;
  }
  if (auto* e = static_cast<const StopScriptsEvent*>(StopScriptsEvent::GetClassStatic()->Cast(event))) {
    StopScripts(e->GetName());
    return true;
  }
  // Wall and floor are tested before the general collision, so they start their own group and
  // never reach HandleCollision.
  if (WallCollisionEvent::GetClassStatic()->Cast(event) != nullptr) {
    StartScripts(vix::AddPooledLiteral("wall"));
    return true;
  }
  if (FloorCollisionEvent::GetClassStatic()->Cast(event) != nullptr) {
    StartScripts(vix::AddPooledLiteral("floor"));
    return true;
  }
  if (CollisionEvent::GetClassStatic()->Cast(event) != nullptr) {
    HandleCollision(event);
    return true;
  }
  return false;
}

// Notify has already checked the class, which the static_cast needs. The event is pushed before
// any group starts, because StartScript takes its event from the context.
void ScriptControllableInst::HandleCollision(const vix::event::Event* event) {
  const auto* collision = static_cast<const tolv::ent::event::CollisionEvent*>(event);
  ContextScope scope(event, GetEntity());
  vix::ent::Entity* source = collision->GetSourceEntity();
  const vix::ent::Archetype* sourceArchetype = ArchetypeOf(source);
  const vix::ent::Archetype* ownArchetype = ArchetypeOf(GetEntity());
  const bool sourcePlayer = IsPlayer(sourceArchetype);
  const bool ownPlayer = IsPlayer(ownArchetype);
  // Only a contact between a player and a non-player starts scripts.
  if (sourcePlayer == ownPlayer)
    return;
  const PoolString sourceKey = collision->GetSourceCollisionPrimitiveKey();
  const PoolString destKey = collision->GetDestCollisionPrimitiveKey();
  const char* sourceName = source != nullptr && source->GetName().c_str() != nullptr ? source->GetName().c_str() : "";
  // Starts the plain group, then the character's, then the rocket one. Base "attack" with a source
  // named "/player/kesh" starts "attack", "attack.kesh" and "attack.not_rocket".
  auto byPlayer = [&](const char* base) {
    StartScripts(vix::AddPooledString(base));
    if (const char* suffix = PlayerSuffix(sourceName))
      StartScripts(vix::AddPooledString((std::string(base) + "." + suffix).c_str()));
    const bool rocket = std::strcmp(sourceName, kRocketSpawnName) == 0;
    StartScripts(vix::AddPooledString((std::string(base) + (rocket ? ".rocket" : ".not_rocket")).c_str()));
  };
  if (sourceKey == vix::AddPooledLiteral("body")) {
    // The two flags differ here, so when the source is no player this entity is, and its attack
    // primitive touching the other's body starts "ihit".
    if (sourcePlayer)
      byPlayer("player_collide");
    else if (ownPlayer && IsAttack(destKey))
      StartScripts(vix::AddPooledLiteral("ihit"));
  } else if (destKey == vix::AddPooledLiteral("body") && IsAttack(sourceKey) && sourcePlayer) {
    byPlayer("attack");
  }
}

} // namespace tolv::ent
