// Sound instances: the repeat filter under a test clock, the single
// instance's fixed parameters, and the multi instance's choice in turn and
// by weighted draw of the engine's seeded generator.
#include "sound_fixtures.h"

#include "common/components/audio/SoundInstance.h"
#include "vix/kernel/random.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace soundtest {
namespace {

using comptest::P;
using tolv::ent::AudioEffectComponentData;
using tolv::ent::AudioEffectComponentInst;
using tolv::ent::AudioMultiEffectPlayData;
using tolv::ent::AudioMultiEffectPlayInst;
using tolv::ent::FilterDuplicateSound;
using vix::lev2::AudioInstrumentPlayback;

// Fixture for direct calls of the filter. Both members are built before SetUp runs, and the clock
// holds still until a test advances it, so the gap between two calls is exactly what the test asks
// for.
class SoundFilter : public SoundTest {
protected:
  std::unique_ptr<vix::lev2::AudioBank> mBank = LoadFxBank();
  TestClock mClock;
};

TEST_F(SoundFilter, GuardedProgramsPlayOncePerWindowOthersAlways) {
  // The two coin rows at 33 and 34 ms pin the edge of the window: a repeat 33 ms later is still
  // dropped, one 34 ms later plays. "step" and "hum" are unguarded and play even at gaps of 0 and
  // 10 ms.
  struct Case {
    const char* program;
    uint32_t gapMs;
    bool secondPlays;
  } cases[] = {
      {"coin_pickup", 10, false}, {"guard_alert", 10, false}, {"gaurd_sigh", 10, false},
      {"coin_pickup", 33, false}, {"coin_pickup", 34, true},  {"guard_alert", 40, true},
      {"step", 0, true},          {"hum", 10, true},
  };
  for (const Case& c : cases) {
    // Several rows use the same program, so each starts from an empty filter; otherwise the first
    // call could meet an entry left by the row before.
    tolv::ent::ResetSoundFilter();
    const vix::lev2::AudioProgram* program = Program(*mBank, c.program);
    EXPECT_TRUE(FilterDuplicateSound(program)) << c.program;
    mClock.AdvanceMs(c.gapMs);
    std::string printed;
    bool second = false;
    printed = comptest::CaptureOutput([&] { second = FilterDuplicateSound(program); });
    EXPECT_EQ(second, c.secondPlays) << c.program << " after " << c.gapMs << " ms";
    // rfind with position 0 matches only at the very start of the text, so this is a prefix test.
    // It checks both ways: a skip must print the message, and a play must not.
    EXPECT_EQ(printed.rfind("skipsound <", 0) == 0, !c.secondPlays) << printed;
    mClock.AdvanceMs(1000);
  }
}

// The slot number shows how the ring moves. The coin's first call fills slot 0; its repeat is
// dropped and writes nothing, yet still uses up slot 1, so the next guarded call gets slot 2.
TEST_F(SoundFilter, EveryGuardedCallMovesTheSlotAndASkipKeepsTheOlderEntry) {
  const auto* coin = Program(*mBank, "coin_pickup");
  const auto* guard = Program(*mBank, "guard_alert");
  const auto* step = Program(*mBank, "step");
  EXPECT_TRUE(FilterDuplicateSound(step));
  EXPECT_EQ(tolv::ent::GetSoundFilterSlot(), 0) << "unguarded names leave the ring alone";
  EXPECT_TRUE(FilterDuplicateSound(coin)); // slot 0
  comptest::CaptureOutput([&] { EXPECT_FALSE(FilterDuplicateSound(coin)); }); // slot 1 passed over
  EXPECT_EQ(tolv::ent::GetSoundFilterSlot(), 2);
  // Fourteen further guarded plays wrap the ring round to slot 0 (the
  // coin's entry), leaving slot 1 empty as the skip left it.
  for (int i = 0; i < 14; ++i) {
    // 100 ms is well past the window, so no guard call is dropped as a repeat of the one before.
    // The calls take slots 2 to 15, and the next slot is 0 again.
    mClock.AdvanceMs(100);
    EXPECT_TRUE(FilterDuplicateSound(guard));
  }
  EXPECT_EQ(tolv::ent::GetSoundFilterSlot(), 0);
  // The coin's entry at slot 0 is old now: the coin plays and overwrites it.
  EXPECT_TRUE(FilterDuplicateSound(coin));
  // Only the entry just written can cause this skip: the coin's first play is by now 1405 ms old.
  mClock.AdvanceMs(5);
  comptest::CaptureOutput([&] { EXPECT_FALSE(FilterDuplicateSound(coin)); });
}

TEST_F(SoundFilter, TwoEntitiesShareTheFilter) {
  // Declared before the harnesses, so it is destroyed after the entities whose components were
  // built on it.
  auto data = std::make_unique<AudioEffectComponentData>();
  data->AddBank("fx", mBank.get());
  data->AddSound("coin", Single("coin_pickup"));
  comptest::EntityHarness a("a"), b("b");
  auto* ia = a.Add<AudioEffectComponentInst>(*data);
  auto* ib = b.Add<AudioEffectComponentInst>(*data);
  ia->PlaySound(P("coin"));
  mClock.AdvanceMs(10);
  const std::string printed = comptest::CaptureOutput([&] { ib->PlaySound(P("coin")); });
  EXPECT_EQ(printed.rfind("skipsound <", 0), 0u);
  EXPECT_GT(ia->GetPlaybacks().find(P("coin"))->second->GetActiveCount(), 0);
  // The dropped sound still has an entry in the second component's playbacks, one with nothing
  // active, so the lookup can be dereferenced.
  EXPECT_EQ(ib->GetPlaybacks().find(P("coin"))->second->GetActiveCount(), 0);
  EXPECT_EQ(Dev().mSoundPlays.size(), 1u);
}

///////////////////////////////////////////////////////////////////////////////
// Multi instance

class MultiSound : public SoundTest {
protected:
  // A component over a data with one multi entry "m" of the given items
  // (weight, program), in the given mode.
  AudioMultiEffectPlayInst* Make(std::vector<std::pair<int, const char*>> items,
                                 tolv::ent::EMultiSoundSelectMode mode) {
    auto* multi = new AudioMultiEffectPlayData();
    multi->meSelectMode = mode;
    for (const auto& [weight, program] : items)
      multi->AddItem(weight, Item(program));
    // A second call destroys the data of the first, so a test must be done with one returned
    // instance before it asks for another.
    mData = std::make_unique<AudioEffectComponentData>();
    mData->AddBank("fx", mBank.get());
    mData->AddSound("m", multi);
    mInst = mEntity.Add<AudioEffectComponentInst>(*mData);
    // The cast is unchecked; it holds because "m" was added just above as a multi entry.
    return static_cast<AudioMultiEffectPlayInst*>(mInst->GetPlayInsts().find(P("m"))->second);
  }

  // The program names of n plays; "-" for a play that played nothing.
  std::vector<std::string> Plays(AudioMultiEffectPlayInst* inst, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      AudioInstrumentPlayback* pb = inst->Play(inst->GetParams());
      EXPECT_NE(pb, nullptr);
      // The active count is tested first, so the program is read only from a playback that really
      // plays. The name is copied into the list before the sound is ended.
      names.push_back(pb->GetActiveCount() > 0 ? pb->GetProgram()->mName.c_str() : "-");
      // Ending each sound at once keeps long runs, up to 400 plays here, from piling up active
      // playbacks on the device.
      comptest::RecordingDevice::EndSound(pb);
    }
    return names;
  }

  // Declared first and so destroyed last: the data holds a plain pointer to this bank.
  std::unique_ptr<vix::lev2::AudioBank> mBank = LoadFxBank();
  comptest::EntityHarness mEntity{"prop"};
  std::unique_ptr<AudioEffectComponentData> mData;
  AudioEffectComponentInst* mInst = nullptr;
};

TEST_F(MultiSound, CycleModePlaysInTableOrderAndWraps) {
  // Inserted out of weight order: the table sorts by weight, equal weights
  // in insertion order.
  auto* inst = Make({{5, "chime_c"}, {1, "chime_a"}, {5, "high_only"}, {3, "chime_b"}}, tolv::ent::EMS_CYCLE);
  EXPECT_EQ(inst->GetNumItems(), 4);
  EXPECT_EQ(inst->GetTotalWeight(), 14);
  EXPECT_EQ(inst->GetLastPick(), -1);
  // "high_only" has no zone at key 60: nothing plays, yet the cycle moves on.
  const std::vector<std::string> expected = {"chime_a", "chime_b", "chime_c", "-", "chime_a", "chime_b"};
  EXPECT_EQ(Plays(inst, 6), expected);
  // In cycle mode this value is the table index that comes next, not the one just played: six
  // plays over four items leave 6 mod 4 = 2, although the sixth play was "chime_b" at index 1.
  EXPECT_EQ(inst->GetLastPick(), 2);
}

TEST_F(MultiSound, CycleMovesOnPastMissingBanksAndPrograms) {
  auto* multi = new AudioMultiEffectPlayData();
  multi->meSelectMode = tolv::ent::EMS_CYCLE;
  multi->AddItem(1, Item("chime_a", 60, "nobank"));
  multi->AddItem(1, Item("noprogram"));
  multi->AddItem(1, Item("chime_c"));
  mData = std::make_unique<AudioEffectComponentData>();
  mData->AddBank("fx", mBank.get());
  // A null bank under a name that no item uses; the component must still build and play with it in
  // the map.
  mData->AddBank("empty", nullptr);
  mData->AddSound("m", multi);
  mInst = mEntity.Add<AudioEffectComponentInst>(*mData);
  auto* inst = static_cast<AudioMultiEffectPlayInst*>(mInst->GetPlayInsts().find(P("m"))->second);
  const std::vector<std::string> expected = {"-", "-", "chime_c", "-"};
  EXPECT_EQ(Plays(inst, 4), expected);
  EXPECT_EQ(inst->GetLastPick(), 1);
  // The fifth play lands on index 1, the item whose program the bank lacks.
  EXPECT_EQ(inst->Play(inst->GetParams()), &AudioMultiEffectPlayInst::InactivePlayback());
}

TEST_F(MultiSound, NothingToChooseGivesTheSharedInactivePlayback) {
  // The cases are an empty table in both modes, weights that add up to 0 (the -3 counts as 0), and
  // a mode value that is neither cycle nor random.
  struct Case {
    std::vector<std::pair<int, const char*>> items;
    tolv::ent::EMultiSoundSelectMode mode;
  } cases[] = {
      {{}, tolv::ent::EMS_CYCLE},
      {{}, tolv::ent::EMS_RANDOM},
      {{{0, "chime_a"}, {0, "chime_b"}}, tolv::ent::EMS_RANDOM},
      {{{-3, "chime_a"}, {0, "chime_b"}}, tolv::ent::EMS_RANDOM},
      {{{1, "chime_a"}}, tolv::ent::EMultiSoundSelectMode(7)},
  };
  for (const Case& c : cases) {
    auto* inst = Make(c.items, c.mode);
    AudioInstrumentPlayback* pb = inst->Play(inst->GetParams());
    EXPECT_EQ(pb, &AudioMultiEffectPlayInst::InactivePlayback()) << c.items.size() << " items, mode " << c.mode;
    EXPECT_EQ(pb->GetActiveCount(), 0);
    // Callers may stop whatever Play returned, so Stop must also work on the shared playback.
    pb->Stop();
  }
  EXPECT_TRUE(Dev().mSoundPlays.empty());
}

TEST_F(MultiSound, RandomChoiceFollowsTheWeights) {
  // A fixed seed makes the draws repeatable, so the statistical bounds below give the same result
  // on every run.
  vix::SRand(12345);
  // Three items of weight 1: never the same twice in a row.
  auto* three = Make({{1, "chime_a"}, {1, "chime_b"}, {1, "chime_c"}}, tolv::ent::EMS_RANDOM);
  const auto plays = Plays(three, 200);
  std::map<std::string, int> counts;
  for (size_t i = 0; i < plays.size(); ++i) {
    ++counts[plays[i]];
    if (i > 0) {
      EXPECT_NE(plays[i], plays[i - 1]) << "play " << i;
    }
  }
  EXPECT_EQ(counts.size(), 3u);

  // Weights 0 and 5 (and a negative one, counted as 0): only the weighted
  // item is ever chosen, and it follows itself.
  auto* weighted = Make({{-4, "chime_a"}, {0, "chime_b"}, {5, "chime_c"}}, tolv::ent::EMS_RANDOM);
  // 0 + 0 + 5: had the -4 been added as it stands, the total would be 1.
  EXPECT_EQ(weighted->GetTotalWeight(), 5);
  for (const std::string& name : Plays(weighted, 50))
    EXPECT_EQ(name, "chime_c");

  // Weights 1 and 3: about a quarter and three quarters.
  auto* skewed = Make({{1, "chime_a"}, {3, "chime_b"}}, tolv::ent::EMS_RANDOM);
  counts.clear();
  for (const std::string& name : Plays(skewed, 400))
    ++counts[name];
  // With 400 plays about 100 are "chime_a" and 300 "chime_b", so both bounds leave wide room for
  // chance.
  EXPECT_GT(counts["chime_b"], 2 * counts["chime_a"]);
  EXPECT_GT(counts["chime_a"], 40);
}

TEST_F(MultiSound, ASingleReachableDrawPlaysAgain) {
  vix::SRand(7);
  auto* inst = Make({{0, "chime_a"}, {1, "chime_b"}}, tolv::ent::EMS_RANDOM);
  const std::vector<std::string> expected = {"chime_b", "chime_b", "chime_b"};
  EXPECT_EQ(Plays(inst, 3), expected);
  // In random mode the value kept is the draw, not the table index. With a total weight of 1 the
  // only draw is 0, which falls to "chime_b" at index 1; refusing a repeated draw here would leave
  // nothing to play.
  EXPECT_EQ(inst->GetLastPick(), 0);
}

TEST_F(MultiSound, TheSameSeedGivesTheSameChoices) {
  auto* inst = Make({{2, "chime_a"}, {3, "chime_b"}, {4, "chime_c"}}, tolv::ent::EMS_RANDOM);
  vix::SRand(99);
  const auto first = Plays(inst, 30);
  // A new instance is needed as well as the seed: the first one remembers its last pick, which
  // would influence the next choice.
  auto* again = Make({{2, "chime_a"}, {3, "chime_b"}, {4, "chime_c"}}, tolv::ent::EMS_RANDOM);
  vix::SRand(99);
  EXPECT_EQ(Plays(again, 30), first);
}

TEST_F(MultiSound, ItemsBringTheirNoteAndVelocityAndTheEntryItsGroups) {
  auto* multi = new AudioMultiEffectPlayData();
  multi->meSelectMode = tolv::ent::EMS_CYCLE;
  multi->mbEnable3D = false;
  multi->SetSubMixGroup(P("attacks"));
  multi->SetMutexGroup(P("swings"));
  // Note -1 must reach the device unchanged, which then puts its own default in place; the multi
  // instance does not fill it in.
  auto* item = Item("chime_a", -1);
  item->miVelocity = 77;
  multi->AddItem(1, item);
  mData = std::make_unique<AudioEffectComponentData>();
  mData->AddBank("fx", mBank.get());
  mData->AddSound("m", multi);
  mInst = mEntity.Add<AudioEffectComponentInst>(*mData);
  mInst->PlaySound(P("m"));
  ASSERT_EQ(Dev().mSoundPlays.size(), 1u);
  const auto& play = Dev().mSoundPlays[0];
  EXPECT_EQ(play.params.miNote, -1);
  EXPECT_EQ(play.playback->GetNote(), 60) << "the device's default note";
  EXPECT_EQ(play.params.miVelocity, 77);
  EXPECT_STREQ(play.params.mSubMixGroup.c_str(), "attacks");
  EXPECT_STREQ(play.params.mMutexGroup.c_str(), "swings");
  EXPECT_FALSE(play.params.mbEnable3D);
}

TEST_F(MultiSound, GuardedItemsGoThroughTheFilter) {
  // This fixture has no clock of its own, so the test holds one to fix the 10 ms gap and to start
  // with an empty filter.
  TestClock clock;
  auto* inst = Make({{1, "coin_pickup"}}, tolv::ent::EMS_CYCLE);
  EXPECT_GT(inst->Play(inst->GetParams())->GetActiveCount(), 0);
  clock.AdvanceMs(10);
  AudioInstrumentPlayback* second = nullptr;
  const std::string printed = comptest::CaptureOutput([&] { second = inst->Play(inst->GetParams()); });
  EXPECT_EQ(second, &AudioMultiEffectPlayInst::InactivePlayback());
  EXPECT_EQ(printed.rfind("skipsound <", 0), 0u);
}

} // namespace
} // namespace soundtest
