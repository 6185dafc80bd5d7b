/*
 * Plays a timeline of compiled statements against a clock: each update adds to the time and runs,
 * in order, the entries now due. A negative time means stopped. Goto, Wait and Stop move the same
 * cursor and time that the update loop reads, so a running statement can redirect it.
 */
#include "pkg/script/script.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"

namespace vix::script {

void ScriptPlayer::SetTimeline(const ScriptTimeline* timeline, Object* const* targets) {
  mpTimeline = timeline;
  mpTargets = targets;
  mBegin = 0;
  mEnd = timeline != nullptr ? timeline->size() : 0;
  mCursor = mEnd;
  mfTime = -1.0f;
}

const ScriptTimeline::value_type& ScriptPlayer::Entry(size_t position) const {
  VIX_ASSERT(mpTimeline != nullptr && position >= mBegin && position < mEnd);
  return (*mpTimeline)[position];
}

void ScriptPlayer::Start() {
  if (mfTime >= 0.0f)
    return;
  mCursor = mBegin;
  mfTime = 0.0f;
}

void ScriptPlayer::Stop() {
  mCursor = mEnd;
  mfTime = -1.0f;
}

void ScriptPlayer::AddTime(float dt) {
  if (mfTime >= 0.0f)
    mfTime += dt;
}

bool ScriptPlayer::Update(float dt) {
  AddTime(dt);
  ScriptRunContext context(this);
  while (mCursor != mEnd && !(mfTime < Entry(mCursor).first)) {
    CompiledScript* script = Entry(mCursor).second;
    // Advanced before the statement runs, so that a cursor moved during it stays where it was put.
    ++mCursor;
    if (!script->Execute(mpTargets))
      return false;
    if (context.mbWait)
      break;
  }
  return true;
}

void ScriptPlayer::Goto(float t) {
  mCursor = mBegin;
  while (mCursor != mEnd && Entry(mCursor).first < t)
    ++mCursor;
  if (mCursor == mEnd) {
    vixprintf("Warning:Goto beyond the end of Script... Stopping\n");
    Stop();
    return;
  }
  mfTime = t;
}

void ScriptPlayer::Wait(bool condition) {
  if (condition)
    return;
  if (mCursor == mEnd) {
    // Nothing to hold on to: the script has run past its last entry.
    Stop();
    return;
  }
  if (ScriptRunContext* context = ScriptRunContext::GetContext())
    context->mbWait = true;
  mfTime = Entry(mCursor).first;
  // Update has already stepped past the waiting statement, so this returns to it. With entries at
  // 1 and 2, a wait in the first leaves time 2 and cursor 0, and the next update runs it again.
  if (mCursor != mBegin)
    --mCursor;
}

} // namespace vix::script
