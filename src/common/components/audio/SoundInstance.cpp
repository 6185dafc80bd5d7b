// The single and multi sound instances and the repeat filter.
#include "common/components/audio/SoundInstance.h"

#include "common/components/audio/AudioEffectComponent.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/random.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/aud/audiobank.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tolv::ent {

using vix::lev2::AudioDevice;
using vix::lev2::AudioInstrumentPlayback;
using vix::lev2::AudioInstrumentPlayParam;
using vix::lev2::AudioProgram;

namespace {

// One guarded sound that was let through. The program pointer serves as an identity to compare and
// is not dereferenced from here.
struct RecentSound {
  const AudioProgram* mpProgram;
  float mfTime;
};

constexpr int kNumRecentSounds = 16;
// In seconds, one thirtieth of a second, to match the timer that FilterDuplicateSound reads.
constexpr float kRepeatWindow = 0.033333335f;

// A ring of the latest records. Empty slots hold a null program, which cannot match because the
// filter returns early for null.
RecentSound sRecentSounds[kNumRecentSounds] = {};
int siRecentSoundSlot = 0;

// The match is a case-sensitive search inside the name: "ickup" catches both "Pickup" and
// "pickup", while "Guard" with a capital is not caught. A null name is not guarded.
bool IsGuarded(const char* name) {
  return name != nullptr &&
         (std::strstr(name, "ickup") != nullptr || std::strstr(name, "guard") != nullptr ||
          std::strstr(name, "gaurd") != nullptr);
}

// A weight below 0 counts as 0: it covers no draw and adds nothing.
int Weight(int key) { return key > 0 ? key : 0; }

// The length must stay below kmaxlen, so the longest accepted name has kmaxlen - 1 characters. A
// null name counts as fitting.
bool Fits(vix::PoolString name) {
  return name.c_str() == nullptr || std::strlen(name.c_str()) < size_t(vix::lev2::AudioMixGroupName::kmaxlen);
}

void CopyGroupName(vix::lev2::AudioMixGroupName& out, vix::PoolString name) {
  // Resetting first means that a null or too long name leaves the default group name and not
  // whatever the parameters held before.
  out = vix::lev2::AudioMixGroupName();
  if (name.c_str() != nullptr && Fits(name))
    out = vix::lev2::AudioMixGroupName(name.c_str());
}

} // namespace

void SetGroupNames(AudioInstrumentPlayParam& params, const AudioEffectPlayDataBase& entry) {
  CopyGroupName(params.mMutexGroup, entry.GetMutexGroup());
  CopyGroupName(params.mSubMixGroup, entry.GetSubMixGroup());
}

// Looks at both groups before returning, so two long names give two messages. It only reports;
// SetGroupNames applies the same length limit on its own when a sound plays.
bool CheckGroupNames(const AudioEffectPlayDataBase& entry, vix::PoolString sound) {
  bool fits = true;
  const std::pair<const char*, vix::PoolString> groups[] = {{"MutexGroup", entry.GetMutexGroup()},
                                                            {"SubMixGroup", entry.GetSubMixGroup()}};
  for (const auto& group : groups)
    if (!Fits(group.second)) {
      vixprintf("ERROR: sound <%s>: %s <%s> is longer than %d characters; it plays at level 1.0\n",
                sound.c_str() != nullptr ? sound.c_str() : "", group.first, group.second.c_str(),
                int(vix::lev2::AudioMixGroupName::kmaxlen) - 1);
      fits = false;
    }
  return fits;
}

// Returns true when the sound may play. Programs that are null or not guarded pass without
// touching the ring. For a guarded one played at 10.00, a call at 10.02 is refused and one at
// 10.04 passes.
bool FilterDuplicateSound(const AudioProgram* program) {
  if (program == nullptr || !IsGuarded(program->mName.c_str()))
    return true;
  const float now = vix::GetTimerSeconds();
  int count = 0;
  for (const RecentSound& recent : sRecentSounds)
    if (recent.mpProgram == program && std::fabs(recent.mfTime - now) < kRepeatWindow)
      ++count;
  // Only a sound that passes is recorded, so the window runs from the last one let through;
  // refused repeats do not extend it.
  if (count == 0)
    sRecentSounds[siRecentSoundSlot] = RecentSound{program, now};
  else
    vixprintf("skipsound <%08x>\n", unsigned(uint32_t(reinterpret_cast<uintptr_t>(program))));
  // The slot moves on after a refusal too, which leaves the older record in the slot it skips. The
  // modulo keeps the index from 0 to 15.
  siRecentSoundSlot = (siRecentSoundSlot + 1) % kNumRecentSounds;
  return count == 0;
}

// Forgets all recorded programs, so a guarded sound asked for right after a reset is let through.
void ResetSoundFilter() {
  for (RecentSound& recent : sRecentSounds)
    recent = RecentSound{nullptr, 0.0f};
  siRecentSoundSlot = 0;
}

int GetSoundFilterSlot() { return siRecentSoundSlot; }

///////////////////////////////////////////////////////////////////////////////
// Single sound

AudioEffectPlayInst::AudioEffectPlayInst(const AudioEffectPlayData* data, const AudioProgram* program,
                                         const AudioInstrumentPlayParam& params)
    : mpPlayData(data), mpProgram(program) {
  // A copy for the holder of this instance. Play does not read it and uses the parameters its
  // caller passes.
  mParams = params;
}

// One shared object stands for every sound that did not start, so callers get a pointer they can
// use without a null test. It belongs to no single sound.
AudioInstrumentPlayback& AudioEffectPlayInst::InactivePlayback() {
  static AudioInstrumentPlayback sInactive;
  return sInactive;
}

AudioInstrumentPlayback* AudioEffectPlayInst::Play(AudioInstrumentPlayParam params) {
  if (FilterDuplicateSound(mpProgram))
    return AudioDevice::GetDevice()->PlaySound(mpProgram, params);
  return &InactivePlayback();
}

///////////////////////////////////////////////////////////////////////////////
// Multi sound

AudioMultiEffectPlayInst::AudioMultiEffectPlayInst(const AudioEffectComponentInst* component,
                                                   const AudioMultiEffectPlayData* data)
    : mpPlayData(data), mpComponent(component) {
  // Both totals are taken once, at construction, so the item list must not change while this
  // instance lives. Items with a weight of 0 or less still count as items: cycling plays them,
  // random choice does not.
  for (const auto& item : data->GetItems()) {
    miTotalWeight += Weight(item.first);
    ++miNumItems;
  }
}

AudioInstrumentPlayback& AudioMultiEffectPlayInst::InactivePlayback() {
  static AudioInstrumentPlayback sInactive;
  return sInactive;
}

// The meaning of miLastPick depends on the mode: when cycling it is the index to play next, when
// random it is the last accepted draw.
const AudioMultiEffectPlayDataItem* AudioMultiEffectPlayInst::Choose() {
  const auto& items = mpPlayData->GetItems();
  switch (mpPlayData->meSelectMode) {
  case EMS_CYCLE: {
    if (miNumItems == 0)
      return nullptr;
    // Wraps after the last item and also repairs a start value outside the list. Three items give
    // the indices 0, 1, 2, then 3 is reset to 0.
    if (miLastPick < 0 || miLastPick >= miNumItems)
      miLastPick = 0;
    const AudioMultiEffectPlayDataItem* chosen = items[size_t(miLastPick)].second;
    ++miLastPick;
    return chosen;
  }
  case EMS_RANDOM: {
    // Keeps the modulo below from dividing by zero when no item has a positive weight.
    if (miTotalWeight <= 0)
      return nullptr;
    // A draw equal to the previous pick is drawn again, at most kMaxDraws
    // times in all; the last draw is then taken even when it repeats, so a
    // single reachable draw plays again.
    for (int pass = 1; pass <= kMaxDraws; ++pass) {
      const int draw = vix::Rand() % miTotalWeight;
      const bool last = pass == kMaxDraws;
      int s = 0;
      for (const auto& item : items) {
        const int w = Weight(item.first);
        // Each item covers a half-open range as wide as its weight. With weights 3 and 1 the total
        // is 4: draws 0 to 2 take the first item and draw 3 the second. A weight of 0 covers
        // nothing.
        if (draw >= s && draw < s + w) {
          if (draw != miLastPick || last) {
            miLastPick = draw;
            return item.second;
          }
          // The draw repeated the previous one, so the remaining items are skipped and the next
          // pass draws again.
          break;
        }
        s += w;
      }
    }
    return nullptr;
  }
  }
  return nullptr;
}

// The caller's parameters are ignored; note, velocity, groups and the 3D flag come from the chosen
// item and the data. Choose runs first, so a cycle moves on even when a missing bank, a missing
// program or the filter keeps the sound from starting.
AudioInstrumentPlayback* AudioMultiEffectPlayInst::Play(AudioInstrumentPlayParam) {
  const AudioMultiEffectPlayDataItem* item = Choose();
  if (item == nullptr)
    return &InactivePlayback();
  AudioInstrumentPlayParam params;
  params.miNote = item->miNote;
  params.miVelocity = item->miVelocity;
  SetGroupNames(params, *mpPlayData);
  params.mbEnable3D = mpPlayData->mbEnable3D;
  const auto& banks = mpComponent->GetEffectData()->GetBankMap();
  auto bank = banks.find(item->mBankName);
  if (bank == banks.end() || bank->second == nullptr)
    return &InactivePlayback();
  const AudioProgram* program = bank->second->FindProgram(item->mProgramName);
  if (program == nullptr)
    return &InactivePlayback();
  // The filter runs last because it records what it lets through, and only a program that was
  // found should take a slot.
  if (FilterDuplicateSound(program))
    return AudioDevice::GetDevice()->PlaySound(program, params);
  return &InactivePlayback();
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::AudioEffectPlayInstBase, "AudioEffectPlayInstBase");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioEffectPlayInst, "AudioEffectPlayInst");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioMultiEffectPlayInst, "AudioMultiEffectPlayInst");
