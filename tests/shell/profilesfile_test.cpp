// The profiles file: its place, its layout, loading, saving and restoring,
// damaged files, saves that fail part-way, and the backup.
#include "common/application/profilesfile.h"
#include "common/application/tolvapplication.h"

#include "profiles_testing.h"
#include "shell_testing.h"
#include "testing/death.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace shelltest;
using tolv::ProfilesFile;
using tolv::TolvApplication;
using tolv::TolvGameProfile;

constexpr int kSlots = ProfilesFile::kNumSlots;

class ProfilesFileTest : public ::testing::Test {
protected:
  std::string Folder() const { return mTemp.Path() + "/GrixTheGame"; }
  std::string MainPath() const { return Folder() + "/profiles.qsx"; }
  std::string BackupPath() const { return MainPath() + ".bak"; }
  std::string TempPath() const { return MainPath() + ".tmp"; }
  std::string DamagedPath() const { return MainPath() + ".damaged"; }

  // Saves profiles filled from the seed through a fresh application.
  void SaveSeeded(int seed) {
    TolvApplication app;
    FillProfiles(&app.GetProfile(0), seed);
    ASSERT_EQ(app.SaveProfiles(), 0);
  }

  // What a fresh application loads, the answer and the printed lines.
  struct Loaded {
    int mResult;
    std::string mPrinted;
    std::unique_ptr<TolvApplication> mApp;
    const TolvGameProfile* Profiles() const { return &mApp->GetProfile(0); }
  };
  Loaded LoadFresh() {
    Loaded loaded{0, "", std::make_unique<TolvApplication>()};
    testing::internal::CaptureStdout();
    loaded.mResult = loaded.mApp->LoadProfiles();
    loaded.mPrinted = testing::internal::GetCapturedStdout();
    return loaded;
  }

  static void Seeded(TolvGameProfile* profiles, int seed) { FillProfiles(profiles, seed); }

  vixtest::TempFolder mTemp;
  ScopedEnv mAppData{"APPDATA", mTemp.Path()};
};

TEST_F(ProfilesFileTest, ARoundTripGivesAFreshApplicationTheSavedProfiles) {
  ASSERT_FALSE(std::filesystem::exists(Folder()));
  SaveSeeded(0);
  EXPECT_TRUE(std::filesystem::is_regular_file(MainPath())); // the folder is made on save
  EXPECT_FALSE(std::filesystem::exists(TempPath()));

  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 0);
  EXPECT_EQ(loaded.mPrinted, "");
  TolvGameProfile expected[kSlots];
  Seeded(expected, 0);
  ExpectSameSaved(loaded.Profiles(), expected);
  for (int slot = 0; slot < kSlots; ++slot) {
    const TolvGameProfile& profile = loaded.Profiles()[slot];
    EXPECT_EQ(profile.LastWorldSkulls + profile.LastWorldMaxSkulls + profile.LastWorldSalvage +
                  profile.LastWorldMaxSalvage,
              0);
  }
}

TEST_F(ProfilesFileTest, TheFileIsAHeaderAndThreeProfileObjects) {
  // The reserved bytes are saved as the image buffer holds them: start from
  // an image whose reserved bytes are zero.
  const std::string empty = MakeImage("");
  TolvGameProfile scratch[kSlots];
  ASSERT_EQ(ProfilesFile::LoadImage(reinterpret_cast<const unsigned char*>(empty.data()), empty.size(), scratch), 0);
  SaveSeeded(4);
  const std::string bytes = ReadBytes(MainPath());
  ASSERT_GT(bytes.size(), ProfilesFile::kHeaderSize);
  const std::string payload = bytes.substr(ProfilesFile::kHeaderSize);
  EXPECT_EQ(GetWord(bytes, 0), payload.size());
  EXPECT_EQ(GetWord(bytes, 4), vix::CrcHashMemory(payload.data(), int32_t(payload.size())));
  EXPECT_EQ(bytes.substr(8, 8), std::string(8, '\0'));
  EXPECT_EQ(payload.find('\0'), std::string::npos);

  size_t objects = 0;
  for (size_t at = payload.find("<object type='TolvGameProfile'"); at != std::string::npos;
       at = payload.find("<object type='TolvGameProfile'", at + 1))
    ++objects;
  EXPECT_EQ(objects, 3u);
  // The properties of the first object in the order they are kept.
  const char* order[] = {"InUse",      "Corrupt",    "CurrSkulls", "CurrSalvage",    "CurrFlowers", "HighestLevel",
                         "TimesBeaten", "MaxSkulls", "MaxSalvage", "LastAssert", "LastSceneLoaded"};
  size_t previous = 0;
  for (const char* name : order) {
    const size_t at = payload.find(std::string("<property name='") + name + "'");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, previous) << name;
    previous = at;
  }
  EXPECT_LT(previous, payload.find("</object>"));
  EXPECT_NE(payload.find("<property name='LastSceneLoaded' size='32'>"), std::string::npos);
  EXPECT_NE(payload.find("<item>240</item>"), std::string::npos); // a character as its code
}

TEST_F(ProfilesFileTest, ReservedBytesOfALoadedFileAreWrittenBackAsTheyStand) {
  SaveSeeded(2);
  std::string bytes = ReadBytes(MainPath());
  bytes.replace(8, 8, "RESERVED");
  WriteBytes(MainPath(), bytes);
  TolvApplication app;
  ASSERT_EQ(app.LoadProfiles(), 0);
  ASSERT_EQ(app.SaveProfiles(), 0);
  EXPECT_EQ(ReadBytes(MainPath()), bytes);
}

TEST_F(ProfilesFileTest, WithoutAFileLoadAnswersOneAndTheProfilesStayReset) {
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 1);
  const TolvGameProfile reset[kSlots];
  ExpectSameSaved(loaded.Profiles(), reset);
}

// Files that are refused as a whole: the profiles stay reset.
struct BadFileCase {
  const char* mName;
  void (*mDamage)(std::string& bytes);
};

class BadFiles : public ProfilesFileTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, AreRefusedWhole) {
  SaveSeeded(1);
  std::string bytes = ReadBytes(MainPath());
  GetParam().mDamage(bytes);
  WriteBytes(MainPath(), bytes);
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 2);
  EXPECT_EQ(loaded.mPrinted, "ERROR: the profiles file \"" + MainPath() + "\" is damaged and its backup \"" +
                                 BackupPath() + "\" is missing; \"" + MainPath() + "\" is kept as \"" + DamagedPath() +
                                 "\" and the profile slots start empty\n");
  EXPECT_EQ(ReadBytes(DamagedPath()), bytes);
  const TolvGameProfile reset[kSlots];
  ExpectSameSaved(loaded.Profiles(), reset);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BadFiles,
    ::testing::Values(
        BadFileCase{"LengthTooLarge", [](std::string& b) { PutWord(b, 0, GetWord(b, 0) + 1); }},
        BadFileCase{"LengthTooSmall", [](std::string& b) { PutWord(b, 0, GetWord(b, 0) - 1); }},
        BadFileCase{"Checksum", [](std::string& b) { b[5] = char(b[5] ^ 0x10); }},
        BadFileCase{"PayloadByte", [](std::string& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x01); }},
        BadFileCase{"TrailingByte", [](std::string& b) { b.push_back('\n'); }},
        BadFileCase{"TruncatedPayload", [](std::string& b) { b.pop_back(); }},
        BadFileCase{"ShorterThanTheHeader", [](std::string& b) { b.resize(10); }},
        BadFileCase{"Empty", [](std::string& b) { b.clear(); }},
        // Sound in itself, but too large for the image buffer.
        BadFileCase{"SixteenKiB",
                    [](std::string& b) { b = MakeImage(std::string(ProfilesFile::kBufferSize - 16, ' ')); }}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.mName); });

// Files that pass the checks but whose payload does not read as three
// profiles: the failing slot and every later one are marked corrupt. A value
// the reader refuses (an array of another size than its capacity, a text too
// long for its field) loses only that value: the slot still reads, the value
// keeps its default and nothing is written past the arrays.
struct CorruptCase {
  const char* mName;
  std::string (*mPayload)(std::string payload);
  bool mCorrupt[kSlots];
};

// The payload with the n-th (from 0) occurrence of what replaced by with.
std::string ReplaceNth(std::string text, const std::string& what, const std::string& with, int n) {
  size_t at = text.find(what);
  for (; n > 0 && at != std::string::npos; --n)
    at = text.find(what, at + 1);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos)
    text.replace(at, what.size(), with);
  return text;
}

std::string Items(int count, int value) {
  std::string items;
  for (int i = 0; i < count; ++i)
    items += "<item>" + std::to_string(value) + "</item>";
  return items;
}

// The first profile's array property, given a size and items of its own.
std::string ReplaceArray(std::string payload, const std::string& name, const std::string& replacement) {
  const size_t begin = payload.find("<property name='" + name + "'");
  const size_t end = payload.find("</property>", begin) + std::string("</property>").size();
  payload.replace(begin, end - begin, replacement);
  return payload;
}

class CorruptPayloads : public ProfilesFileTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPayloads, MarkTheFailingSlotAndTheLaterOnes) {
  SaveSeeded(0); // slot 2 saved with its corrupt mark set, slots 0 and 1 without
  const std::string bytes = ReadBytes(MainPath());
  WriteBytes(MainPath(), MakeImage(GetParam().mPayload(bytes.substr(ProfilesFile::kHeaderSize))));
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 0);
  for (int slot = 0; slot < kSlots; ++slot) {
    const TolvGameProfile& profile = loaded.Profiles()[slot];
    EXPECT_EQ(profile.Corrupt, GetParam().mCorrupt[slot]) << slot;
    EXPECT_EQ(profile.LastSceneLoaded[TolvGameProfile::kSceneNameLength - 1], '\0') << slot;
    EXPECT_EQ(profile.LastWorldSkulls, 0) << slot; // nothing written past the arrays
  }
  // A slot read before the failure keeps what it read.
  if (!GetParam().mCorrupt[0]) {
    EXPECT_EQ(loaded.Profiles()[0].CurrSkulls, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, CorruptPayloads,
    ::testing::Values(
        CorruptCase{"EmptyPayload", [](std::string) { return std::string(); }, {true, true, true}},
        CorruptCase{"ForeignClass",
                    [](std::string p) { return ReplaceNth(p, "'TolvGameProfile'", "'TolvScriptInvokationContext'", 1); },
                    {false, true, true}},
        CorruptCase{"BaseClass", [](std::string p) { return ReplaceNth(p, "'TolvGameProfile'", "'Object'", 0); },
                    {true, true, true}},
        CorruptCase{"UnknownClass", [](std::string p) { return ReplaceNth(p, "'TolvGameProfile'", "'Nothing'", 2); },
                    {false, false, true}},
        CorruptCase{"OversizedArray",
                    [](std::string p) {
                      return ReplaceArray(p, "MaxSkulls",
                                          "<property name='MaxSkulls' size='9'>" + Items(9, 5) + "</property>");
                    },
                    {false, false, true}},
        CorruptCase{"HugeArraySize",
                    [](std::string p) {
                      return ReplaceArray(p, "MaxSalvage",
                                          "<property name='MaxSalvage' size='2000000000'>" + Items(8, 5) +
                                              "</property>");
                    },
                    {false, false, true}},
        CorruptCase{"OverlongText",
                    [](std::string p) {
                      return ReplaceArray(p, "LastSceneLoaded",
                                          "<property name='LastSceneLoaded' size='40'>" + Items(40, 'x') +
                                              "</property>");
                    },
                    {false, false, true}},
        CorruptCase{"ShortArray",
                    [](std::string p) {
                      return ReplaceArray(p, "MaxSkulls",
                                          "<property name='MaxSkulls' size='3'>" + Items(3, 5) + "</property>");
                    },
                    {false, false, true}},
        // Read in full, yet kept terminated.
        CorruptCase{"UnterminatedText",
                    [](std::string p) {
                      return ReplaceArray(p, "LastSceneLoaded",
                                          "<property name='LastSceneLoaded' size='32'>" + Items(32, 'x') +
                                              "</property>");
                    },
                    {false, false, true}},
        CorruptCase{"CutInTheLastSlot", [](std::string p) { return p.substr(0, p.rfind("<property")); },
                    {false, false, true}}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.mName); });

TEST_F(ProfilesFileTest, AFileOfSixteenKiBIsNotReadIntoTheImage) {
  TolvApplication app;
  FillProfiles(&app.GetProfile(0), 3);
  ASSERT_EQ(app.SaveProfiles(), 0);
  std::string large(ProfilesFile::kBufferSize + 100, 'q');
  WriteBytes(MainPath(), large);
  app.GetProfile(0).CurrSkulls = 77;
  EXPECT_EQ(app.LoadProfiles(), 2);
  // The image of the save is still there to restore.
  EXPECT_EQ(app.RestoreProfiles(), 0);
  TolvGameProfile expected[kSlots];
  Seeded(expected, 3);
  ExpectSameSaved(&app.GetProfile(0), expected);
}

TEST_F(ProfilesFileTest, RestoreGoesBackToTheLastSaveAndKeepsTheLevelEndFigures) {
  TolvApplication app;
  FillProfiles(&app.GetProfile(0), 5);
  ASSERT_EQ(app.SaveProfiles(), 0);
  EXPECT_EQ(app.RestoreProfiles(), 0); // right after the save: nothing changes
  TolvGameProfile expected[kSlots];
  Seeded(expected, 5);
  ExpectSameSaved(&app.GetProfile(0), expected);

  app.GetProfile(1).CurrSkulls = 50;
  app.GetProfile(2).MaxSalvage[6] = 50;
  app.GetProfile(0).InUse = !app.GetProfile(0).InUse;
  app.GetProfile(0).LastWorldSkulls = 12;
  EXPECT_EQ(app.RestoreProfiles(), 0);
  ExpectSameSaved(&app.GetProfile(0), expected);
  EXPECT_EQ(app.GetProfile(0).LastWorldSkulls, 12);
}

TEST_F(ProfilesFileTest, RestoreAfterARefusedLoadResetsTheProfiles) {
  SaveSeeded(6);
  std::string bytes = ReadBytes(MainPath());
  bytes[20] = char(bytes[20] ^ 0x04);
  WriteBytes(MainPath(), bytes);
  TolvApplication app;
  FillProfiles(&app.GetProfile(0), 7);
  EXPECT_EQ(app.LoadProfiles(), 2);
  EXPECT_EQ(app.RestoreProfiles(), 0);
  const TolvGameProfile reset[kSlots];
  ExpectSameSaved(&app.GetProfile(0), reset);
  EXPECT_EQ(app.GetProfile(1).LastWorldSkulls, 98); // not a saved field
}

TEST_F(ProfilesFileTest, ASlotThatDoesNotFitLeavesTheFileAndTheImageAlone) {
  TolvGameProfile saved[kSlots];
  Seeded(saved, 1);
  const ProfilesFile file(Folder());
  ASSERT_EQ(file.Save(saved), 0);
  const std::string before = ReadBytes(MainPath());

  TolvGameProfile newer[kSlots];
  Seeded(newer, 2);
  // Room for the first profile only.
  const ProfilesFile small(Folder(), nullptr, (before.size() - ProfilesFile::kHeaderSize) / 2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(small.Save(newer), 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: Couldn't save the profiles to \"" + MainPath() + "\": the profiles do not fit the file\n");
  EXPECT_EQ(ReadBytes(MainPath()), before);
  EXPECT_FALSE(std::filesystem::exists(TempPath()));
  EXPECT_EQ(file.Restore(newer), 0);
  ExpectSameSaved(newer, saved);
}

// A full disk: the write fails part-way with the system's reason. The file
// stays as it was, and the next save, with room again, writes it.
TEST_F(ProfilesFileTest, AWriteThatFailsPartWayKeepsTheEarlierFileAndTheNextSaveTriesAgain) {
  SaveSeeded(1);
  const std::string before = ReadBytes(MainPath());
  FailingDevice device(100, false);
  TolvGameProfile newer[kSlots];
  Seeded(newer, 2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ProfilesFile(Folder(), &device).Save(newer), 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: Couldn't save the profiles to \"" + MainPath() + "\": " + std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(ReadBytes(MainPath()), before);
  EXPECT_FALSE(std::filesystem::exists(TempPath()));
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 0);
  TolvGameProfile expected[kSlots];
  Seeded(expected, 1);
  ExpectSameSaved(loaded.Profiles(), expected);

  testing::internal::CaptureStdout();
  EXPECT_EQ(ProfilesFile(Folder()).Save(newer), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ExpectSameSaved(LoadFresh().Profiles(), newer);
}

// A folder the game may not write to: the save says where and why, and
// changes nothing. Run in a child (a fresh run of this test, with folders
// of its own) that, when it is the superuser, becomes an ordinary user
// first (the superuser may write anywhere); the child prints its line on
// standard error and answers 0 when the line is exactly the expected one.
TEST_F(ProfilesFileTest, AFolderWithoutWritePermissionFailsWithThePathAndTheReason) {
  SaveSeeded(1);
  const std::string before = ReadBytes(MainPath());
  std::filesystem::permissions(mTemp.Path(), std::filesystem::perms(0755));
  std::filesystem::permissions(Folder(), std::filesystem::perms(0555));
  std::filesystem::permissions(MainPath(), std::filesystem::perms(0644));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string line = "ERROR: Couldn't save the profiles to \"" + MainPath() + "\": \"" + TempPath() +
                           "\" could not be opened for writing (" + std::strerror(EACCES) + ")\n";
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
          std::exit(3);
        TolvGameProfile newer[kSlots];
        FillProfiles(newer, 2);
        testing::internal::CaptureStdout();
        const int result = ProfilesFile(Folder()).Save(newer);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::fprintf(stderr, "%s", printed.c_str());
        std::exit(result == 1 && printed == line && ReadBytes(MainPath()) == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      vixtest::EscapeRegex(std::string("could not be opened for writing (") + std::strerror(EACCES) + ")"));
  std::filesystem::permissions(Folder(), std::filesystem::perms(0755));
  EXPECT_EQ(ReadBytes(MainPath()), before);
  EXPECT_FALSE(std::filesystem::exists(TempPath()));
}

using ProfilesFileDeathTest = ProfilesFileTest;

TEST_F(ProfilesFileDeathTest, AProcessKilledMidSaveKeepsTheEarlierFile) {
  SaveSeeded(1);
  const std::string before = ReadBytes(MainPath());
  EXPECT_EXIT(
      {
        FailingDevice device(300, true);
        TolvGameProfile newer[kSlots];
        FillProfiles(newer, 2);
        ProfilesFile(Folder(), &device).Save(newer);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(ReadBytes(MainPath()), before);
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 0);
  TolvGameProfile expected[kSlots];
  Seeded(expected, 1);
  ExpectSameSaved(loaded.Profiles(), expected);
  // The next save puts the left-over temporary file aside.
  SaveSeeded(3);
  Seeded(expected, 3);
  ExpectSameSaved(LoadFresh().Profiles(), expected);
}

// The backup's copy cut part way: the process ends at its file-size limit
// (SIGXFSZ) once the new file is written whole but the copy of the older,
// longer one is not. The backup it replaces stays whole, the file too, and
// the next load takes up the file and clears the half copy. A backup left
// cut (as an in-place copy would) is found by its checksum, never loaded.
TEST_F(ProfilesFileDeathTest, ABackupCopyCutPartWayKeepsTheEarlierBackup) {
  constexpr int kLong = 100000000, kShort = 0; // seeds of long and short numbers
  SaveSeeded(1);
  SaveSeeded(kLong);
  const std::string backup = ReadBytes(BackupPath()), file = ReadBytes(MainPath());
  TolvGameProfile newer[kSlots];
  FillProfiles(newer, kShort);
  const std::string shortFile = mTemp.Path() + "/short";
  {
    ScopedEnv elsewhere{"APPDATA", shortFile};
    SaveSeeded(kShort);
  }
  const size_t limit = ReadBytes(shortFile + "/GrixTheGame/profiles.qsx").size();
  ASSERT_LT(limit + 100, file.size());
  EXPECT_EXIT(
      {
        rlimit size;
        size.rlim_cur = size.rlim_max = rlim_t(limit);
        ::setrlimit(RLIMIT_FSIZE, &size);
        ProfilesFile(Folder()).Save(newer);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(ReadBytes(BackupPath()), backup);
  EXPECT_EQ(ReadBytes(MainPath()), file);
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 0);
  EXPECT_EQ(loaded.mPrinted, "");
  TolvGameProfile expected[kSlots];
  Seeded(expected, kLong);
  ExpectSameSaved(loaded.Profiles(), expected);
  EXPECT_FALSE(std::filesystem::exists(BackupPath() + ".tmp"));

  WriteBytes(MainPath(), "damaged");
  WriteBytes(BackupPath(), file.substr(0, limit));
  Loaded cut = LoadFresh();
  EXPECT_EQ(cut.mResult, 2);
  EXPECT_NE(cut.mPrinted.find("ERROR: the profiles file \"" + MainPath() + "\" is damaged and its backup \"" +
                              BackupPath() + "\" is damaged"),
            std::string::npos)
      << cut.mPrinted;
  TolvGameProfile reset[kSlots];
  ExpectSameSaved(cut.Profiles(), reset);
}

TEST_F(ProfilesFileTest, ADamagedOrMissingFileGivesWayToTheBackup) {
  SaveSeeded(1);
  EXPECT_FALSE(std::filesystem::exists(BackupPath()));
  SaveSeeded(2); // the first file becomes the backup
  TolvGameProfile first[kSlots];
  Seeded(first, 1);

  std::string bytes = ReadBytes(MainPath());
  bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x02);
  WriteBytes(MainPath(), bytes);
  Loaded damaged = LoadFresh();
  EXPECT_EQ(damaged.mResult, 0);
  EXPECT_EQ(damaged.mPrinted, "WARNING: the profiles file \"" + MainPath() + "\" is damaged; its backup \"" +
                                  BackupPath() + "\" was loaded\n");
  ExpectSameSaved(damaged.Profiles(), first);

  std::filesystem::remove(MainPath());
  Loaded missing = LoadFresh();
  EXPECT_EQ(missing.mResult, 0);
  EXPECT_EQ(missing.mPrinted, "WARNING: the profiles file \"" + MainPath() + "\" is missing; its backup \"" +
                                  BackupPath() + "\" was loaded\n");
  ExpectSameSaved(missing.Profiles(), first);
}

TEST_F(ProfilesFileTest, ADamagedFileNeverReplacesASoundBackup) {
  SaveSeeded(1);
  SaveSeeded(2);
  const std::string backup = ReadBytes(BackupPath());
  WriteBytes(MainPath(), "damaged");
  SaveSeeded(3);
  EXPECT_EQ(ReadBytes(BackupPath()), backup);
  TolvGameProfile third[kSlots];
  Seeded(third, 3);
  ExpectSameSaved(LoadFresh().Profiles(), third);
}

// Neither the file nor its backup reads: the damaged file is kept aside,
// the slots start empty, and no later save writes over what was kept.
TEST_F(ProfilesFileTest, BothFilesDamagedKeepsTheFileAsideAndStartsEmpty) {
  SaveSeeded(1);
  SaveSeeded(2);
  WriteBytes(MainPath(), "damaged");
  WriteBytes(BackupPath(), "damaged too");
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 2);
  EXPECT_EQ(loaded.mPrinted, "ERROR: the profiles file \"" + MainPath() + "\" is damaged and its backup \"" +
                                 BackupPath() + "\" is damaged; \"" + MainPath() + "\" is kept as \"" + DamagedPath() +
                                 "\" and the profile slots start empty\n");
  TolvGameProfile reset[kSlots];
  ExpectSameSaved(loaded.Profiles(), reset);
  EXPECT_EQ(ReadBytes(DamagedPath()), "damaged");
  EXPECT_FALSE(std::filesystem::exists(MainPath()));

  SaveSeeded(3);
  SaveSeeded(4);
  EXPECT_EQ(ReadBytes(DamagedPath()), "damaged");
  TolvGameProfile fourth[kSlots];
  Seeded(fourth, 4);
  ExpectSameSaved(LoadFresh().Profiles(), fourth);

  // A newer damaged file replaces the older one kept aside; a truncated
  // file with its backup missing is one too.
  const std::string truncated = ReadBytes(MainPath()).substr(0, 40);
  WriteBytes(MainPath(), truncated);
  std::filesystem::remove(BackupPath());
  Loaded again = LoadFresh();
  EXPECT_EQ(again.mResult, 2);
  EXPECT_NE(again.mPrinted.find("is damaged and its backup \"" + BackupPath() + "\" is missing"), std::string::npos)
      << again.mPrinted;
  EXPECT_EQ(ReadBytes(DamagedPath()), truncated);

  // Only a missing backup beside a missing file: nothing to keep, no line.
  Loaded none = LoadFresh();
  EXPECT_EQ(none.mResult, 1);
  EXPECT_EQ(none.mPrinted, "");
}

TEST_F(ProfilesFileTest, ALoadRemovesTheTemporaryFileOfAnInterruptedSave) {
  SaveSeeded(1);
  WriteBytes(TempPath(), "half a save");
  Loaded loaded = LoadFresh();
  EXPECT_EQ(loaded.mResult, 0);
  EXPECT_EQ(loaded.mPrinted, "");
  EXPECT_FALSE(std::filesystem::exists(TempPath()));
}

// Settings folders that name no usable file: nothing is touched anywhere.
class UnusableFolders : public ::testing::TestWithParam<std::string> {};

TEST_P(UnusableFolders, SaveWarnsAndLoadFindsNothing) {
  vixtest::TempFolder temp;
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(temp.Path());
  {
    const std::string value = GetParam().empty() || GetParam()[0] != '/' ? GetParam() : temp.Path() + GetParam();
    ScopedEnv appdata("APPDATA", value);
    TolvApplication app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.SaveProfiles(), 1);
    EXPECT_EQ(app.LoadProfiles(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Couldn't save the profiles: no usable settings folder "
                                                      "(APPDATA, XDG_CONFIG_HOME or HOME)\n");
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

INSTANTIATE_TEST_SUITE_P(Environment, UnusableFolders,
                         ::testing::Values("relative/folder", "/with?query", "/back\\slash",
                                           "/" + std::string(250, 'n')));

TEST(ProfilesFileFolder, WithoutAppDataTheConfigurationHomeHoldsTheFile) {
  vixtest::TempFolder temp;
  ScopedEnv appdata("APPDATA", std::nullopt);
  ScopedEnv config("XDG_CONFIG_HOME", temp.Path());
  TolvApplication app;
  EXPECT_EQ(app.SaveProfiles(), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.Path() + "/GrixTheGame/profiles.qsx"));
}

} // namespace
