// The skull comment tables: the name lists and the level's draws.
#include "common/archetypes/world_skullvo.h"

#include "vix/mem/system_heap.h"

#include "vix/asset/Asset.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/random.h"
#include "vix/lev2/aud/audiostream.h"

#include <memory>
#include <string>
#include <vector>

namespace tolv {

namespace {

// General comments, open to every world. The names are paths below kFolder, completed by
// LoadStream.
const char* const kQuorr[] = {"quorr.2.2",          "quorr.amb.4.1",      "quorr.amb.4.2",     "quorr.amb.4.3",
                              "quorr.amb.4.4",      "quorr.amb.4.5",      "quorr.amb.4.6",     "quorr.amb.4.7",
                              "quorr.amb.5boss.2",  "quorr.amb.5boss.3",  "quorr.amb.5spa.1",  "quorr.amb.5spa.2",
                              "quorr.amb.6dump.1",  "quorr.amb.6dump.2",  "quorr.amb.6red.2",  "quorr.amb.6red.3",
                              "quorr.amb.6scrap.3", "quorr.name2",        "quorr.web1",        "quorr.web2"};
const char* const kKesh[] = {"kesh.amb.3.1",      "kesh.amb.4.1",      "kesh.amb.4.2",      "kesh.amb.4.8",
                             "kesh.amb.5boss.1",  "kesh.amb.5gal.2",   "kesh.amb.5gal.3",   "kesh.amb.5gal.4",
                             "kesh.amb.6dump.1",  "kesh.amb.6dump.2",  "kesh.amb.6dump.3",  "kesh.amb.6scrap.2",
                             "kesh.amb.random1",  "kesh.amb.random2"};
const char* const kGrix[] = {"grix.amb.4.1",     "grix.amb.4.3",     "grix.amb.4.4",
                             "grix.amb.4.5",     "grix.amb.4.6",     "grix.amb.6dump.1",
                             "grix.amb.6dump.3", "grix.amb.random1", "grix.web.4"};
const char* const kTobble[] = {"tobb.amb.4.1",     "tobb.amb.4.2",     "tobb.amb.6dump.1",
                               "tobb.amb.6dump.2", "tobb.amb.6dump.3", "tobb.amb.random2"};

// Comments that belong to one world. The number in the array's name and the folder at the start of
// each path are that world's index.
const char* const kQuorr1[] = {"1/quorr.amb.1.1", "1/quorr.amb.1.2"};
const char* const kTobble1[] = {"1/tobb.amb.1.1"};
const char* const kQuorr3[] = {"3/quorr.amb.3.1", "3/quorr.amb.3.2", "3/quorr.amb.3room2"};
const char* const kKesh3[] = {"3/kesh.amb.3.2", "3/kesh.amb.3.3"};
const char* const kGrix3[] = {"3/grix.amb.3.1", "3/grix.amb.3.2"};
const char* const kTobble3[] = {"3/tobb.amb.3.1", "3/tobb.amb.3.2", "3/tobb.amb.3.room2"};
const char* const kQuorr5[] = {"5/quorr.amb.5gal.3"};
const char* const kQuorr6[] = {"6/quorr.amb.6rec.3"};

// A view of one of the name arrays above; it owns nothing.
struct List {
  const char* const* mNames;
  size_t mCount;
};

// Takes the count from the array's type, so adding or removing a name needs no other change.
template <size_t N> constexpr List L(const char* const (&names)[N]) { return {names, N}; }
constexpr List kNone = {nullptr, 0};

// By character (Quorr, Kesh, Grix, Tobble).
constexpr List kGeneral[] = {L(kQuorr), L(kKesh), L(kGrix), L(kTobble)};

// Gives kNone where a character has nothing for the world. The character must be one of the
// enum's, since world 3 uses it as an index unchecked.
List WorldListOf(int character, int world) {
  switch (world) {
  case 1:
    return character == SkullVoiceOvers::EQUORR    ? L(kQuorr1)
           : character == SkullVoiceOvers::ETOBBLE ? L(kTobble1)
                                                   : kNone;
  case 3: {
    constexpr List kWorld3[] = {L(kQuorr3), L(kKesh3), L(kGrix3), L(kTobble3)};
    return kWorld3[character];
  }
  case 5:
    return character == SkullVoiceOvers::EQUORR ? L(kQuorr5) : kNone;
  case 6:
    return character == SkullVoiceOvers::EQUORR ? L(kQuorr6) : kNone;
  default:
    return kNone;
  }
}

vix::lev2::AudioStream* LoadStream(const char* name) {
  // A world's name already carries its subfolder, so both kinds of name are joined the same way.
  const std::string path = std::string(SkullVoiceOvers::kFolder) + name;
  vix::lev2::AudioStream* stream =
      vix::asset::LoadAsset<vix::lev2::AudioStream>(vix::PieceString(path.c_str(), path.size()));
  VIX_ASSERT(stream);
  return stream;
}

} // namespace

const char* const* SkullVoiceOvers::GeneralList(int character, size_t& count) {
  count = kGeneral[character].mCount;
  return kGeneral[character].mNames;
}

const char* const* SkullVoiceOvers::WorldList(int character, int world, size_t& count) {
  // May return null together with a count of 0, so callers go by the count.
  const List list = WorldListOf(character, world);
  count = list.mCount;
  return list.mNames;
}

// Each call adds a new set and removes none, so pointers given out earlier stay good. Growth of
// the vector moves only the unique_ptrs, not the tables they hold.
SkullVoiceOvers* SkullVoiceOvers::Build(int world) {
  // The tables outlive their level: a script of the next level's start may
  // still play from them. They go with the program.
  // So the tables and their lists are the program's memory, not the level's.
  static std::vector<std::unique_ptr<SkullVoiceOvers>, vix::SystemAllocator<std::unique_ptr<SkullVoiceOvers>>> sMade;
  SkullVoiceOvers* tables = nullptr;
  {
    // The scope covers the tables and the reserved room, and closes before any stream is loaded.
    // Because the room for every draw is reserved here, the push_back calls below need no memory
    // from whichever heap is current by then.
    vix::SystemHeapScope programMemory;
    sMade.push_back(std::make_unique<SkullVoiceOvers>());
    tables = sMade.back().get();
    for (Table& table : tables->mTables)
      table.mStreams.reserve(kDrawsPerCharacter);
  }
  for (int character = 0; character < ENUMCHARACTERS; ++character) {
    const List general = kGeneral[character];
    const List local = WorldListOf(character, world);
    Table& table = tables->mTables[character];
    for (int draw = 0; draw < kDrawsPerCharacter; ++draw) {
      // Each world name adds 20 chances in 100. Quorr in world 3 has three, so a draw below 60
      // takes the world's list, and the other 40 go to the 20 general names, about 2 each. Five or
      // more world names would shut the general list out.
      const int r = vix::Rand() % 100;
      const List& chosen = r < int(20 * local.mCount) ? local : general;
      // Names are drawn with repetition, so one comment may stand several times in a table.
      const char* name = chosen.mNames[size_t(vix::Rand()) % chosen.mCount];
      table.mStreams.push_back(LoadStream(name));
    }
    table.mCursor = 0;
  }
  return tables;
}

// Plays the draws round in the order made: with three streams the cursor goes 0, 1, 2, 0. The
// randomness lies wholly in Build. The cursor is wrapped as it is stored, so it is always a valid
// index.
vix::lev2::AudioStream* SkullVoiceOvers::Table::Next() {
  if (mStreams.empty())
    return nullptr;
  vix::lev2::AudioStream* stream = mStreams[mCursor];
  mCursor = (mCursor + 1) % mStreams.size();
  return stream;
}

} // namespace tolv
