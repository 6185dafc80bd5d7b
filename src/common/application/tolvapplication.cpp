/*
 * Holds the game's application object: start-up defaults, command-line switches, the player
 * profiles and a table of named text variables. The constructor sets the defaults and hands two
 * static query functions to the collision and follow components, which can then read the debug
 * flags that Init sets from the arguments. Profile loading and saving go through a ProfilesFile
 * built for each call, with failures turned into player messages here. Variables are stored as
 * text, so counting reads the text as a number, adds, and writes text back.
 */
#include "common/application/tolvapplication.h"

#include "common/application/playermessage.h"
#include "common/application/profilesfile.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/FollowControllable.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace tolv {

namespace {

constexpr const char* kMixGroups[] = {"movement", "attacks", "voicefx", "hitreacts", "ambientfx", "propfx", "none"};

struct Option {
  const char* mName;
  size_t mLength;
  bool TolvApplication::*mFlag;
};

// Each length equals the length of its name without the terminator, so Init compares prefixes:
// "-draw_navmesh" is 13 characters, and "-draw_navmesh2" would match it too. A changed name needs
// its length changed with it.
constexpr Option kOptions[] = {
    {"-draw_navmesh", 13, &TolvApplication::mbDrawNavMesh},
    {"-draw_collision", 15, &TolvApplication::mbDrawCollision},
    {"-never_follow", 13, &TolvApplication::mbNeverFollow},
};

// An unset PoolString can give a null pointer, which must not reach a "%s" in the print methods.
const char* Text(vix::PoolString text) { return text.c_str() != nullptr ? text.c_str() : ""; }

// The text as a base-10 whole number, read by the XML object reader; the
// number must take up the whole text.
bool ReadWholeNumber(const vix::PieceString& text, int& value) {
  // The characters are checked before the reader sees them, because the whole text has to be a
  // number: "12" and "-3" pass on to the reader, while "12a", " 12" and "1.5" are refused here.
  const char* chars = text.data();
  size_t i = 0;
  if (i < text.length() && (chars[i] == '-' || chars[i] == '+'))
    ++i;
  // Refuses the empty text and a lone sign.
  if (i == text.length())
    return false;
  for (; i < text.length(); ++i) {
    if (chars[i] < '0' || chars[i] > '9')
      return false;
  }
  vix::stream::StringInputStream input(text);
  vix::reflect::serialize::XMLDeserializer reader(input);
  reader.SetQuiet(true);
  return reader.Deserialize(value);
}

// The collision drawing option of the current application, when it is the
// game's.
bool DrawCollisionOption(const vix::Application& application) {
  // The cast gives null for another kind of application, and the option then counts as off.
  const auto* game = dynamic_cast<const TolvApplication*>(&application);
  return game != nullptr && game->mbDrawCollision;
}

// The never-follow option of the current application, when it is the game's.
bool NeverFollowOption(const vix::Application& application) {
  const auto* game = dynamic_cast<const TolvApplication*>(&application);
  return game != nullptr && game->mbNeverFollow;
}

} // namespace

TolvApplication::TolvApplication()
    : mpSceneInst(nullptr), mbDrawWorldDebug(false), mbDrawNavMesh(false), mbDrawCollision(false),
      mbNeverFollow(false), mbShowPerformance(false), miNumControlledPlayers(0), mfCameraLeadInDistance(0.0f),
      miCurrentProfile(0) {
  // The device is used straight away, so the audio device has to exist before the application is
  // constructed.
  vix::lev2::AudioDevice* device = vix::lev2::AudioDevice::GetDevice();
  for (const char* group : kMixGroups)
    device->SetMixGroupLevel(vix::lev2::AudioMixGroupName(group), 1.0f);
  // Players start in the order 0, 1, 2 and so on, and player 0 alone starts with a controller.
  // Both lists get one entry per player, so they stay the same length.
  for (int32_t player = 0; player < kNumPlayers; ++player) {
    mPlayerOrder.push_back(player);
    mPlayerHasController.push_back(player == 0);
  }
  // The components keep plain function pointers, so the queries take the application as an
  // argument and read its flag at the time of the call; a later change by Init is seen.
  ent::DynamicCollisionInst::SetDrawOptionQuery(&DrawCollisionOption);
  ent::FollowControllableInst::SetNeverFollowQuery(&NeverFollowOption);
}

TolvApplication::~TolvApplication() = default;

bool TolvApplication::Init(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr)
      continue;
    for (const Option& option : kOptions) {
      if (std::strncmp(argv[i], option.mName, option.mLength) != 0)
        continue;
      // A switch is cleared first and set again just when the next argument starts with "true" or
      // "1". So "-draw_collision 1" turns it on, while "-draw_collision" at the end or before "0"
      // turns it off, and the last repeat of a switch wins.
      bool& flag = this->*option.mFlag;
      flag = false;
      const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
      if (next != nullptr && (std::strncmp(next, "true", 4) == 0 || std::strncmp(next, "1", 1) == 0))
        flag = true;
    }
  }
  return false;
}

bool TolvApplication::Notify(const vix::event::Event*) { return false; }

TolvGameProfile& TolvApplication::GetProfile(unsigned index) {
  VIX_ASSERT_MSG(index < unsigned(kNumProfiles), "Profile index out of range!");
  return mProfiles[index];
}

void TolvApplication::SetCurrentProfile(unsigned index) {
  VIX_ASSERT_MSG(index < unsigned(kNumProfiles), "Profile index out of range!");
  miCurrentProfile = int32_t(index);
}

int TolvApplication::LoadProfiles() {
  // Only a damaged file is reported to the player; other results go back to the caller without a
  // message.
  const int result = ProfilesFile(ProfilesFile::DefaultFolder()).Load(mProfiles);
  if (result == ProfilesFile::ELOAD_BAD_FILE)
    ShowPlayerMessage(kProfilesDamagedTextKey, kProfilesDamagedText);
  return result;
}

int TolvApplication::SaveProfiles() {
  // Unlike loading, any result other than ESAVE_OK is shown to the player.
  const int result = ProfilesFile(ProfilesFile::DefaultFolder()).Save(mProfiles);
  if (result != ProfilesFile::ESAVE_OK)
    ShowPlayerMessage(kSaveFailedTextKey, kSaveFailedText);
  return result;
}

int TolvApplication::RestoreProfiles() { return ProfilesFile(ProfilesFile::DefaultFolder()).Restore(mProfiles); }

void TolvApplication::PrintPlayerOrder() const {
  static constexpr const char* kNames[] = {"GRIX ", "TOBBLE ", "QUORR ", "KESH "};
  for (int32_t character : mPlayerOrder) {
    // Entries outside the name table are skipped, so kNames needs at least kNumPlayers names.
    if (character >= 0 && character < kNumPlayers)
      vixprintf("%s", kNames[character]);
  }
  vixprintf("\n");
}

void TolvApplication::SetVariable(vix::PoolString name, vix::PoolString value) { mVariables.Set(name, value); }

vix::PoolString TolvApplication::GetVariable(vix::PoolString name) const { return mVariables.Get(name); }

bool TolvApplication::IsVariable(vix::PoolString name, vix::PoolString value) const {
  return GetVariable(name) == value;
}

bool TolvApplication::InitandIsVariable(vix::PoolString name, vix::PoolString value) {
  // A missing variable is created as "0" before the comparison, so this query can change the
  // table, unlike IsVariable.
  if (!mVariables.Has(name))
    mVariables.Set(name, "0");
  return IsVariable(name, value);
}

void TolvApplication::AddToVariable(vix::PoolString name, int delta) {
  int value = 0;
  // A missing variable, or one whose text is not a whole number, starts afresh from the sign of
  // delta and not its size. For the steps of 1 and -1 used by IncrementVariable and
  // DecrementVariable this equals counting from zero.
  if (!mVariables.Has(name) || !ReadWholeNumber(mVariables.Get(name), value)) {
    mVariables.Set(name, delta > 0 ? "1" : "-1");
    return;
  }
  // 64-bit arithmetic: the largest 32-bit value goes one further, not round.
  char text[24];
  // The longest 64-bit number takes 20 characters with its sign, so 24 leaves room for the
  // terminator. A value of "9" with a delta of 1 is stored as "10".
  std::snprintf(text, sizeof(text), "%" PRId64, int64_t(value) + delta);
  mVariables.Set(name, text);
}

void TolvApplication::IncrementVariable(vix::PoolString name) { AddToVariable(name, 1); }

void TolvApplication::DecrementVariable(vix::PoolString name) { AddToVariable(name, -1); }

void TolvApplication::PrintVariable(vix::PoolString name) const {
  // Has is asked first so that a missing variable is told apart from one that holds an empty text.
  if (!mVariables.Has(name)) {
    vixprintf("application variable \"%s\" value does not exist\n", Text(name));
    return;
  }
  vixprintf("application variable \"%s\" value is \"%s\"\n", Text(name), Text(mVariables.Get(name)));
}

void TolvApplication::PrintVariables() const {
  vixprintf("application variables:\n");
  for (const auto& [name, value] : mVariables)
    vixprintf("  variable \"%s\" value is \"%s\"\n", Text(name), Text(value));
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::TolvApplication, "TolvApplication");
