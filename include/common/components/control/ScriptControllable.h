// The script controllable: an entity's named script groups, one record per
// loaded script file, and the runtime that starts, stops, queues, pauses,
// multiplexes and stream-synchronises them once per frame. Script files are
// loaded through a filter that turns sync lines into a play-and-sync
// statement and script variables into sync-point times or entity variables.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/script/script.h"
#include "vix/file/path.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/lev2/aud/audiodevice.h"

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vix::event {
class Event;
}
namespace tolv {
class TolvScriptInvokationContext;
}

namespace tolv::ent {

// The current application's script invocation context when it is the
// game's; null otherwise.
TolvScriptInvokationContext* CurrentInvokationContext();

// Family "control". Property "ScriptMap": group name to script file path,
// several files per group, in the order read.
class ScriptControllableData : public vix::rtti::RTTI<ScriptControllableData, vix::ent::ComponentData> {
public:
  using ScriptMap = vix::vixlut<vix::PoolString, vix::file::Path>;

  static void Describe();
  ScriptControllableData() : mScriptMap(vix::EKEYPOLICY_MULTILUT) {}

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  ScriptMap& GetScriptMap() { return mScriptMap; }
  const ScriptMap& GetScriptMap() const { return mScriptMap; }

private:
  ScriptMap mScriptMap;
};

// One loaded script file of an entity: its timeline, the entity's own or one
// its script asset keeps for every entity that loads the file alike (then
// played on this entity's targets), and the clone of the event that started
// it. Owns an own timeline and the compiled statements in it.
struct RunningScript {
  RunningScript() = default;
  ~RunningScript();
  RunningScript(const RunningScript&) = delete;
  RunningScript& operator=(const RunningScript&) = delete;

  // Frees the held event clone; the new one (may be null) is owned.
  void SetEvent(vix::event::Event* event);

  vix::PoolString mName;
  vix::script::ScriptPlayer mPlayer;
  const vix::script::ScriptTimeline* mpTimeline = nullptr;
  vix::script::ScriptTimeline* mpOwnTimeline = nullptr;
  vix::vector<vix::Object*> mTargets; // a kept timeline's targets here
  vix::lev2::AudioStreamHandle mStream = nullptr;
  vix::PoolString mStreamName;
  float mfStreamLength = 0.0f;
  int miMultiplexCount = 0;
  int miMultiplexSlot = 0;
  float mfAccumulatedTime = 0.0f;
  vix::event::Event* mpEvent = nullptr;
  vix::ent::Entity* mpReceiver = nullptr;
};

// Made for one load; resolves sync lines and script variables for the
// entity that the self context names.
class ScriptControllableFilter : public vix::script::IScriptFilter {
public:
  // Longest statement and variable value the filter writes.
  static constexpr size_t kMaxStatement = 1024;
  static constexpr size_t kMaxValue = 64;

  void FilterDirective(vix::script::ScriptSelfContext* context, vix::ConstString name, float& time,
                       vix::WritableString& statement) override;
  void FilterVariable(vix::script::ScriptSelfContext* context, vix::PoolString name,
                      vix::WritableString& value) override;

  // The sync line's statement, or an empty text for none.
  void FilterSyncLine(vix::script::ScriptSelfContext* context, const std::string& stream, float& time,
                      std::string& statement);

  const std::map<vix::PoolString, float>& GetSyncPoints() const { return mSyncPoints; }

private:
  std::map<vix::PoolString, float> mSyncPoints;
};

// Names, while it lives, the file whose requests reach the script
// controllables or the application (a state machine posting its actions, a
// script running its statements) and the entity it runs for, for the error
// lines of a script name that no script group holds and of a level that does
// not exist. Main thread only.
class ScriptRequestSource {
public:
  explicit ScriptRequestSource(const char* file, const vix::ent::Entity* entity = nullptr)
      : mpPrevious(spCurrent), mpPreviousEntity(spEntity) {
    spCurrent = file;
    spEntity = entity;
  }
  ~ScriptRequestSource() {
    spCurrent = mpPrevious;
    spEntity = mpPreviousEntity;
  }
  ScriptRequestSource(const ScriptRequestSource&) = delete;
  ScriptRequestSource& operator=(const ScriptRequestSource&) = delete;
  // The innermost file named, or null.
  static const char* Current() { return spCurrent; }
  // The entity of the innermost source, or null.
  static const vix::ent::Entity* CurrentEntity() { return spEntity; }

private:
  const char* mpPrevious;
  const vix::ent::Entity* mpPreviousEntity;
  static inline const char* spCurrent = nullptr;
  static inline const vix::ent::Entity* spEntity = nullptr;
};

class ScriptControllableInst
    : public vix::rtti::RTTI<ScriptControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  // An event clone (owned, may be null) and its receiver.
  using Request = std::pair<vix::event::Event*, vix::ent::Entity*>;
  using QueueTable = std::map<vix::PoolString, std::list<Request>>;
  using GroupTable = vix::vixlut<vix::PoolString, vix::PoolString>;
  // Records live at fixed addresses: a statement may prepare another script
  // while a record is being updated.
  using RecordTable = vix::vixlut<vix::PoolString, RunningScript*>;

  static void Describe();
  ScriptControllableInst(const ScriptControllableData* data, vix::ent::Entity* entity);
  ~ScriptControllableInst() override;
  ScriptControllableInst(const ScriptControllableInst&) = delete;
  ScriptControllableInst& operator=(const ScriptControllableInst&) = delete;

  bool DoNotify(vix::ent::SceneInst* scene) override;
  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStop(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event* event) override;

  // Loading.
  void PrepareScript(vix::PoolString script);
  void PrepareScripts();

  // Script functions.
  int GetScriptAudioStream();
  void QueueScripts(vix::PoolString group);
  void StartScripts(vix::PoolString group);
  void StopScripts(vix::PoolString group);
  void QueueScript(vix::PoolString script);
  void StartScript(vix::PoolString script);
  void StopScript(vix::PoolString script);
  void PauseScripts(bool paused);
  void SetMultiplex(int count, vix::PoolString file);

  // For other components.
  bool HasScriptGroup(vix::PoolString group) const;
  bool HasScripts(vix::PoolString group) const { return HasScriptGroup(group); }
  void SkipScripts(vix::PoolString group);
  // Fast-forwards a running synchronised script to its stream's end.
  void SkipScript(vix::PoolString script);
  void StopAllScripts();
  void AttachStreamToScript(vix::lev2::AudioStreamHandle stream, vix::PoolString name);

  // The per-frame work of DoUpdate with the frame step given.
  void Advance(float dt);

  const RunningScript* FindRecord(vix::PoolString script) const;
  const RecordTable& GetRecords() const { return mRecords; }
  const GroupTable& GetGroups() const { return mGroups; }
  const QueueTable& GetQueue() const { return mQueue; }
  int GetFrameCount() const { return miFrameCount; }
  bool IsPaused() const { return mbPaused; }

protected:
  // Stage 0: the instance itself; stage 1: its record table and walk, and
  // the records, timelines and timeline entries the last update left first
  // in line; stages 2 and 3: the statement of an entry due within the next
  // frames and its calls.
  void DoFetchAhead(int stage) const override;

private:
  // The records whose blocks are fetched ahead, and how soon (seconds of a
  // record's time) an entry's statement must be due to be fetched.
  static constexpr int kFetchRecords = 3;
  static constexpr float kFetchDue = 0.05f;

  RunningScript* Find(vix::PoolString script);
  // Notes the blocks the next update reads first.
  void NoteFetches(const std::vector<RunningScript*>& walk);
  // The statement of the noted entry when it is due soon, else null; reads
  // the record and the entry.
  const vix::script::CompiledScript* DueStatement(int record) const;
  std::vector<vix::PoolString> Group(vix::PoolString group) const;
  void ClearQueue();
  void HandleCollision(const vix::event::Event* event);
  // Whether an entry of the group table names the script.
  bool HoldsScript(vix::PoolString script) const;
  // The "ERROR: " line of a script or group name that nothing holds: the
  // entity, the name and the file that asked for it.
  void ReportUnheld(const char* what, vix::PoolString name) const;

  const ScriptControllableData* mpData;
  QueueTable mQueue;
  GroupTable mGroups;
  RecordTable mRecords;
  // The record being updated (null outside an update).
  RunningScript* mpCurrent = nullptr;
  // The records of the frame's walk; storage kept between frames.
  std::vector<RunningScript*> mWalk;
  bool mbPaused = false;
  int miFrameCount = 0;
  // Kept by NoteFetches for DoFetchAhead. The records, and the timelines
  // they own, live as long as the instance, so a noted entry stays readable
  // (its statement may be due by then, or not).
  const RunningScript* mFetchRecord[kFetchRecords] = {};
  const vix::script::ScriptTimeline* mFetchTimeline[kFetchRecords] = {};
  const vix::script::ScriptTimeline::value_type* mFetchEntry[kFetchRecords] = {};
};

} // namespace tolv::ent
