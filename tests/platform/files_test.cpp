/*
 * Checks the platform layer's file functions against real files, mostly in a temporary folder made
 * for each test. Names are looked up with either separator and in any case, then opened, resolved,
 * listed or asked for their write time. Kept look-ups hold earlier answers between a Begin and its
 * End, so those tests change the disk in between and check when the change shows. The current
 * folder belongs to the whole process, so the test that moves it must move it back. The tests need
 * a file system that tells upper from lower case.
 */
#include "platform/win32/files.h"
#include "platform/win32/folder_names.h"
#include "platform/shell/choosers.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

using vixtest::TempFolder;

// Reads from the current position to the end, or to a read error, since fread returns 0 for both.
// Appending by count keeps zero bytes. The caller still owns f and closes it.
std::string ReadAll(std::FILE* f) {
  std::string text;
  char buffer[64];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
    text.append(buffer, n);
  return text;
}

TEST(PlatformFiles, BothSeparatorsAndAnyCaseReachTheFile) {
  TempFolder tmp;
  tmp.Write("Levels/Menu/Menu.qsx", "menu");
  const std::string names[] = {
      tmp / "Levels/Menu/Menu.qsx",
      tmp / "levels/menu/menu.qsx",
      tmp / "LEVELS\\menu\\MENU.QSX",
      tmp.Path() + "\\levels\\Menu\\menu.QSX",
  };
  for (const std::string& name : names) {
    std::FILE* f = plat::OpenFile(name, "rb");
    // A fatal check, because ReadAll and fclose below need a real stream.
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(ReadAll(f), "menu");
    std::fclose(f);
    // The resolved name is the spelling on disk with forward slashes, whichever way it was asked
    // for.
    EXPECT_EQ(plat::ResolveFileName(name), tmp / "Levels/Menu/Menu.qsx");
  }
}

TEST(PlatformFiles, NameAsWrittenWinsOverCaselessMatch) {
  TempFolder tmp;
  tmp.Write("a.txt", "lower");
  // With both spellings on disk, a.TXT matches two files. Upper case sorts before lower case, so
  // A.txt is the one taken.
  tmp.Write("A.txt", "upper");
  EXPECT_EQ(plat::ResolveFileName(tmp / "A.txt"), tmp / "A.txt");
  EXPECT_EQ(plat::ResolveFileName(tmp / "a.txt"), tmp / "a.txt");
  // Neither exists as written: the first in name order is taken.
  EXPECT_EQ(plat::ResolveFileName(tmp / "a.TXT"), tmp / "A.txt");
}

TEST(PlatformFiles, NewFileKeepsItsNameInAResolvedFolder) {
  TempFolder tmp;
  tmp.MakeFolder("Save");
  std::FILE* f = plat::OpenFile(tmp / "save/New.dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
  // The folder exists as Save, so save is corrected to it. New.dat matches nothing there and is
  // created as spelled.
  EXPECT_TRUE(std::filesystem::exists(tmp / "Save/New.dat"));
  // A missing folder is kept as written, and the open fails.
  EXPECT_EQ(plat::ResolveFileName(tmp / "none/Deep/a.b"), tmp / "none/Deep/a.b");
  EXPECT_EQ(plat::OpenFile(tmp / "none/a.b", "wb"), nullptr);
}

TEST(PlatformFiles, TextModeLetterIsDropped) {
  TempFolder tmp;
  std::string name = tmp.Write("log.txt", "ab");
  // The t is the text mode letter of Windows and is dropped, which leaves a+: the new text is
  // appended, so ab becomes abcd.
  std::FILE* f = plat::OpenFile(name, "at+");
  ASSERT_NE(f, nullptr);
  std::fputs("cd", f);
  std::fclose(f);
  f = plat::OpenFile(name, "rb");
  EXPECT_EQ(ReadAll(f), "abcd");
  std::fclose(f);
  // An empty mode and an empty name each give null instead of a stream.
  EXPECT_EQ(plat::OpenFile(name, ""), nullptr);
  EXPECT_EQ(plat::OpenFile("", "rb"), nullptr);
}

TEST(PlatformFiles, ExistenceTests) {
  TempFolder tmp;
  std::string file = tmp.Write("Dir/f.bin", "1");
  EXPECT_TRUE(plat::IsFolder(tmp / "dir"));
  EXPECT_FALSE(plat::IsFolder(file));
  EXPECT_FALSE(plat::IsFolder(tmp / "missing"));
  EXPECT_FALSE(plat::IsFolder(""));
  EXPECT_TRUE(plat::CanOpenForReading(tmp / "DIR/F.BIN"));
  // A folder counts as readable here, although OpenFile returns null for one, as the next test
  // shows with DIR/sub.
  EXPECT_TRUE(plat::CanOpenForReading(tmp / "Dir"));
  EXPECT_FALSE(plat::CanOpenForReading(tmp / "Dir/g.bin"));
  EXPECT_FALSE(plat::CanOpenForReading(""));
}

// What names nothing, as written or in any case, neither opens for reading
// nor is a folder; what exists in any case does. A name found missing is
// not remembered: made afterwards, in another case, it opens.
TEST(PlatformFiles, ReadingAndFolderTestsFollowWhatExists) {
  TempFolder tmp;
  tmp.Write("Dir/f.bin", "1");
  tmp.MakeFolder("Dir/Sub");
  struct Case {
    const char* name;
    bool opensForReading;
    bool isFolder;
  };
  // Besides wrong case and missing names, the table holds a file used as if it were a folder
  // (Dir/f.bin/x) and a missing name with a separator at its end (dir/none/).
  const Case cases[] = {
      {"Dir/f.bin", true, false},     {"dir/F.BIN", true, false},   {"Dir/g.bin", false, false},
      {"none/f.bin", false, false},   {"none/Deep/f.bin", false, false},
      {"Dir/f.bin/x", false, false},  {"DIR/sub", false, true},     {"dir/none/", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither mode may create a file, so both must fail on a missing name. For a folder, rb is the
    // telling one: fopen on Linux would hand out a stream for it, and OpenFile must not.
    for (const char* mode : {"rb", "r+"}) {
      std::FILE* f = plat::OpenFile(tmp / c.name, mode);
      EXPECT_EQ(f != nullptr, c.opensForReading) << mode;
      if (f != nullptr)
        std::fclose(f);
    }
    EXPECT_EQ(plat::IsFolder(tmp / c.name), c.isFolder);
  }
  // These are the names the loop above found missing, now made in another case than the one asked
  // for below.
  tmp.Write("Dir/G.bin", "2");
  tmp.MakeFolder("None");
  tmp.Write("None/F.bin", "3");
  for (const char* name : {"Dir/g.bin", "none/f.bin"}) {
    SCOPED_TRACE(name);
    std::FILE* f = plat::OpenFile(tmp / name, "rb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr)
      std::fclose(f);
  }
  EXPECT_TRUE(plat::IsFolder(tmp / "NONE"));
}

// Kept look-ups give the answers the system gave, asked again or through an
// element found to match nothing, without seeing later changes; a write to a
// file, or the end of the last of them, lets every change be seen again.
TEST(PlatformFiles, KeptLookupsAnswerAsTheSystemDidUntilTheyEnd) {
  TempFolder tmp;
  tmp.Write("Dir/f.bin", "1");
  tmp.MakeFolder("Dir/Sub");
  const char* const names[] = {"Dir/f.bin",   "dir/F.BIN",   "Dir/g.bin", "none/f.bin", "none/Deep/f.bin",
                               "NONE/x",      "none",        "DIR/sub",   "dir/none/",  "Dir/f.bin/x",
                               "none\\f.bin", "Dir/Sub/../f.bin"};
  // Everything the three functions say about one name, compared as a whole. missing is filled by
  // OpenFile and tells a name that does not exist from one that exists but does not open.
  struct Answer {
    std::string resolved;
    bool missing = false, opens = false, folder = false;
    bool operator==(const Answer&) const = default;
  };
  auto ask = [&](const char* name) {
    Answer a;
    std::FILE* f = plat::OpenFile(tmp / name, "rb", a.missing);
    a.opens = f != nullptr;
    if (f != nullptr)
      std::fclose(f);
    a.resolved = plat::ResolveFileName(tmp / name);
    a.folder = plat::IsFolder(tmp / name);
    return a;
  };
  // The reference answers, taken before any look-up is kept. The disk must be back in this state
  // when they are compared again near the end.
  std::vector<Answer> plain;
  for (const char* name : names)
    plain.push_back(ask(name));
  auto opens = [&](const char* name) {
    std::FILE* f = plat::OpenFile(tmp / name, "rb");
    if (f != nullptr)
      std::fclose(f);
    return f != nullptr;
  };

  plat::BeginKeptLookups();
  // The second round asks names the first has already asked. Several also share a missing first
  // element (none/f.bin, NONE/x, none\f.bin), so an answer found for one may serve the others.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(names); ++i)
      EXPECT_TRUE(ask(names[i]) == plain[i]) << names[i] << " round " << round;
  // Made behind the look-ups' back: not seen while they are kept, in a
  // nested pair or not.
  tmp.Write("Dir/g.bin", "2");
  tmp.Write("None/F.bin", "3");
  std::filesystem::remove(tmp / "Dir/f.bin");
  plat::BeginKeptLookups();
  EXPECT_FALSE(opens("Dir/g.bin"));
  // Ending the inner pair drops nothing, because the outer one is still open: none/f.bin stays
  // unseen although it is on disk by now.
  plat::EndKeptLookups();
  EXPECT_FALSE(opens("none/f.bin"));
  // The file is already deleted, yet its kept spelling is still given.
  EXPECT_TRUE(plat::ResolveFileName(tmp / "dir/F.BIN") == tmp / "Dir/f.bin");
  // A file opened for writing: everything is asked afresh.
  std::FILE* written = plat::OpenFile(tmp / "Dir/h.bin", "wb");
  ASSERT_NE(written, nullptr);
  std::fclose(written);
  // The pair is still open, but opening h.bin for writing has thrown the kept answers away, so
  // both new files and the deletion show at once.
  EXPECT_TRUE(opens("Dir/g.bin"));
  EXPECT_TRUE(opens("none/f.bin"));
  EXPECT_FALSE(opens("Dir/f.bin"));
  // Puts back the file removed above, as the reference answers expect it to exist.
  tmp.Write("Dir/f.bin", "1");

  // Leaves a miss for Late among the kept answers. The folder is made only after the pair ends, so
  // the next pair would fail to open it if that miss lived on.
  EXPECT_FALSE(opens("Late/late.bin"));
  plat::EndKeptLookups();

  // After the last end, every change is seen, and the next pair asks afresh.
  std::filesystem::remove(tmp / "Dir/g.bin");
  // With g.bin and None gone and f.bin restored, the names asked have their first state again.
  // Dir/h.bin and Late stay, but no name in the list reaches them.
  std::filesystem::remove_all(tmp / "None");
  tmp.Write("Late/late.bin", "4");
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_TRUE(ask(names[i]) == plain[i]) << names[i];
  plat::BeginKeptLookups();
  EXPECT_TRUE(opens("late/LATE.bin"));
  EXPECT_TRUE(opens("Late/late.bin"));
  EXPECT_FALSE(opens("none/f.bin"));
  // Made while its miss from the line above is kept; the last End must let it be seen.
  tmp.Write("None/F.bin", "3");
  plat::EndKeptLookups();
  EXPECT_TRUE(opens("none/f.bin"));
}

// A folder whose names are kept (a settled folder of the source tree): kept
// look-ups answer a name in it from those names, as the system does.
TEST(PlatformFiles, KeptLookupsAnswerANameInAKeptFolderAsTheSystemDoes) {
  const std::string folder = std::string(VIX_TEST_DATA_DIR) + "/menus/";
  // Covers exact and changed case, a name cut one letter short that must not match menu.xml, a
  // missing file, and the two dot entries, which a list of a folder's names may not hold.
  const char* const names[] = {"menu.xml", "MENU.XML", "Menu.Xml", "menu.xm", "none.xml", "cursor_bank.txt", ".", ".."};
  struct Answer {
    std::string resolved;
    bool missing = false, opens = false;
    bool operator==(const Answer&) const = default;
  };
  auto ask = [&](const char* name) {
    Answer a;
    std::FILE* f = plat::OpenFile(folder + name, "rb", a.missing);
    a.opens = f != nullptr;
    if (f != nullptr)
      std::fclose(f);
    a.resolved = plat::ResolveFileName(folder + name);
    return a;
  };
  std::vector<Answer> plain;
  for (const char* name : names)
    plain.push_back(ask(name));
  // The plain round above has already had the folder read, so the count must not move while the
  // same names are asked again.
  const uint64_t readings = plat::FolderNames::Shared().Readings();
  plat::BeginKeptLookups();
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_TRUE(ask(names[i]) == plain[i]) << names[i];
  plat::EndKeptLookups();
  EXPECT_EQ(plat::FolderNames::Shared().Readings(), readings); // the names kept were enough
  // Equal answers could still be equally wrong, so two are checked outright: MENU.XML (index 1)
  // opens as menu.xml, and none.xml (index 4) is reported missing.
  EXPECT_TRUE(plain[1].opens && !plain[1].missing && plain[1].resolved == folder + "menu.xml");
  EXPECT_TRUE(plain[4].missing && !plain[4].opens);
}

TEST(PlatformFiles, CurrentFolderRoundTrip) {
  TempFolder tmp;
  tmp.MakeFolder("Work");
  // Remembered so that the process can go back before the temporary folder is removed.
  std::string before = plat::GetCurrentFolder();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(plat::SetCurrentFolder(tmp / "work"));
  // The system reports the current folder with symbolic links resolved, and the temporary path may
  // contain some, so the canonical form is compared.
  EXPECT_EQ(plat::GetCurrentFolder(), std::filesystem::canonical(tmp / "Work").string());
  EXPECT_FALSE(plat::SetCurrentFolder(tmp / "missing"));
  ASSERT_TRUE(plat::SetCurrentFolder(before));
  EXPECT_EQ(plat::GetCurrentFolder(), before);
}

TEST(PlatformFiles, WriteTimeIsUtcCalendarTime) {
  TempFolder tmp;
  std::string name = tmp.Write("stamp.txt", "s");
  struct timeval times[2] = {{1245073530, 0}, {1245073530, 0}}; // 2009-06-15 13:45:30 UTC
  // utimes takes the access time first and the modification time second; both are set alike here.
  ASSERT_EQ(::utimes(name.c_str(), times), 0);
  plat::CalendarTime t;
  ASSERT_TRUE(plat::GetFileWriteTime(tmp / "STAMP.txt", t));
  EXPECT_EQ(t.miYear, 2009);
  // Months count from 1, unlike tm_mon in the C library, and the year is given in full.
  EXPECT_EQ(t.miMonth, 6);
  EXPECT_EQ(t.miDay, 15);
  EXPECT_EQ(t.miHour, 13);
  EXPECT_EQ(t.miMinute, 45);
  EXPECT_EQ(t.miSecond, 30);
  // A folder has a write time too, but it is refused just as a missing name is.
  EXPECT_FALSE(plat::GetFileWriteTime(tmp.Path(), t));
  EXPECT_FALSE(plat::GetFileWriteTime(tmp / "missing", t));
}

TEST(PlatformFiles, ListingSortsAndClassifiesEntries) {
  TempFolder tmp;
  tmp.Write("b.txt", "");
  tmp.MakeFolder("a");
  // Three links: to a folder, to a file and to nothing. Only the first gets a kind of its own; the
  // link to a file counts as a file and the dangling one as kOther.
  std::filesystem::create_symlink(tmp / "a", tmp / "c");
  std::filesystem::create_symlink(tmp / "b.txt", tmp / "d");
  std::filesystem::create_symlink(tmp / "gone", tmp / "e");
  std::vector<plat::FolderEntry> entries;
  ASSERT_TRUE(plat::ListFolder(tmp.Path(), entries));
  using K = plat::FolderEntry::EKind;
  // Must stop the test on a mismatch, as the loop uses the same index for expected. Five also
  // means that the two dot entries are left out.
  ASSERT_EQ(entries.size(), 5u);
  const std::pair<const char*, K> expected[] = {
      {"a", K::kFolder}, {"b.txt", K::kFile}, {"c", K::kLinkToFolder}, {"d", K::kFile}, {"e", K::kOther}};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].mName, expected[i].first);
    EXPECT_EQ(entries[i].meKind, expected[i].second) << entries[i].mName;
  }
  EXPECT_FALSE(plat::ListFolder(tmp / "missing", entries));
  // entries still held the five from before, so a failed listing has to clear it.
  EXPECT_TRUE(entries.empty());
}

TEST(PlatformChoosers, ReportCancelled) {
  char name[260] = "previous.ma4";
  // Pairs of label and pattern, each ended by a zero. The literal's own closing zero adds the
  // empty string that ends the list.
  const char filter[] = "Scenes\0*.qsx\0All Files (*.*)\0*.*\0";
  EXPECT_FALSE(plat::ChooseFileToOpen(filter, name, sizeof(name), "ma4"));
  std::string folder = "untouched";
  EXPECT_FALSE(plat::ChooseFolder("Pick", folder));
  // A cancelled choice leaves the caller's folder as it was.
  EXPECT_EQ(folder, "untouched");
}

} // namespace
