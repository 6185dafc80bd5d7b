// Sound instances: the per-entity runtime form of one sound-map entry. A
// single instance plays its one program with parameters fixed when it is
// made; a multi instance chooses one item per play (by weighted draw or in
// turn) and finds that item's bank and program at play time. Guarded sounds
// (pick-ups and guards) go through a process-wide repeat filter that drops a
// second play of the same program within 1/30 of a second.
#pragma once

#include "common/components/audio/AudioEffectData.h"
#include "vix/lev2/aud/audiodevice.h"

namespace tolv::ent {

class AudioEffectComponentInst;

// True when the play of the program may go ahead: its name contains none of
// "ickup", "guard", "gaurd", or no play of it was let through in the last
// 0.033333335 s of the timer clock. A refused play prints "skipsound <...>".
bool FilterDuplicateSound(const vix::lev2::AudioProgram* program);
// Empties the repeat filter's ring and puts its write position back to 0.
void ResetSoundFilter();
// The ring's next write position, 0 to 15.
int GetSoundFilterSlot();

// The entry's mutex and sub-mix group names into the play parameters. A
// name too long for the parameters' fixed strings (more than 23 characters)
// is left empty there: the sound plays at level 1.0.
void SetGroupNames(vix::lev2::AudioInstrumentPlayParam& params, const AudioEffectPlayDataBase& entry);
// Prints an "ERROR: " line for each group name of the entry that is too long
// for the play parameters; true when both fit.
bool CheckGroupNames(const AudioEffectPlayDataBase& entry, vix::PoolString sound);

class AudioEffectPlayInstBase
    : public vix::rtti::RTTI<AudioEffectPlayInstBase, vix::Object, vix::rtti::AbstractPolicy> {
public:
  static void Describe() {}

  // Plays once; never null, inactive when nothing plays.
  virtual vix::lev2::AudioInstrumentPlayback* Play(vix::lev2::AudioInstrumentPlayParam params) = 0;

  const vix::lev2::AudioInstrumentPlayParam& GetParams() const { return mParams; }

protected:
  vix::lev2::AudioInstrumentPlayParam mParams;
};

// A single sound.
class AudioEffectPlayInst : public vix::rtti::RTTI<AudioEffectPlayInst, AudioEffectPlayInstBase, vix::rtti::AbstractPolicy> {
public:
  static void Describe() {}

  AudioEffectPlayInst(const AudioEffectPlayData* data, const vix::lev2::AudioProgram* program,
                      const vix::lev2::AudioInstrumentPlayParam& params);

  vix::lev2::AudioInstrumentPlayback* Play(vix::lev2::AudioInstrumentPlayParam params) override;

  // What a play returns when nothing plays.
  static vix::lev2::AudioInstrumentPlayback& InactivePlayback();

  const AudioEffectPlayData* GetPlayData() const { return mpPlayData; }
  const vix::lev2::AudioProgram* GetProgram() const { return mpProgram; }

private:
  const AudioEffectPlayData* mpPlayData;
  const vix::lev2::AudioProgram* mpProgram;
};

// A multi sound.
class AudioMultiEffectPlayInst
    : public vix::rtti::RTTI<AudioMultiEffectPlayInst, AudioEffectPlayInstBase, vix::rtti::AbstractPolicy> {
public:
  static void Describe() {}

  // A random pass that keeps drawing the previous pick gives up after this
  // many passes and plays its last draw again.
  static constexpr int kMaxDraws = 16;

  AudioMultiEffectPlayInst(const AudioEffectComponentInst* component, const AudioMultiEffectPlayData* data);

  // The parameter block given is not used: each item brings its own.
  vix::lev2::AudioInstrumentPlayback* Play(vix::lev2::AudioInstrumentPlayParam params) override;

  static vix::lev2::AudioInstrumentPlayback& InactivePlayback();

  int GetLastPick() const { return miLastPick; }
  int GetTotalWeight() const { return miTotalWeight; }
  int GetNumItems() const { return miNumItems; }

private:
  // The chosen item, or null.
  const AudioMultiEffectPlayDataItem* Choose();

  const AudioMultiEffectPlayData* mpPlayData;
  const AudioEffectComponentInst* mpComponent;
  int miLastPick = -1;
  int miTotalWeight = 0;
  int miNumItems = 0;
};

} // namespace tolv::ent
