// locwrite: refused sources and lists, the bytes of the files, the command,
// and the language set the build wrote from tests/data/tools/loc read back
// through the engine's localisation manager.
#include "loc_source.h"

#include "testing/tool_command.h"
#include "vix/Localization/LocalizationManager.h"
#include "vix/Localization/TranslationMap.h"
#include "vix/file/file_env.h"
#include "vix/kernel/string_pool.h"
#include "vix/mem/memmanager.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using vixtools::LocFile;
using vixtools::LocLanguage;

// The source is a std::string because one case holds a zero byte, which a plain C string would end
// at.
struct Refused {
  std::string source;
  const char* error;
};

// TEST_P needs a fixture that carries the parameter; there is no shared set-up to add.
class RefusedSources : public ::testing::TestWithParam<Refused> {};

// Compares the whole message, so a case fixes the line number as well as the reason for the
// refusal.
TEST_P(RefusedSources, NameTheirLine) {
  std::istringstream in(GetParam().source);
  std::vector<std::string> texts;
  std::string error;
  EXPECT_FALSE(vixtools::ParseLocSource(in, texts, error));
  EXPECT_EQ(error, GetParam().error);
}

// Gap messages name the line of the key after the gap, not a line where the missing key might
// belong. The last case passes its length, 17, because the zero byte would otherwise cut the
// literal short: 7 bytes for the first line, 5 up to the zero byte, the zero byte itself and 4
// after it.
INSTANTIATE_TEST_SUITE_P(
    Locwrite, RefusedSources,
    ::testing::Values(
        Refused{"", "no entries"},
        Refused{"# nothing but a comment\n\n", "no entries"},
        Refused{"0\tzero\n1\tone\n3\tthree\n", "line 3: key 3 leaves a gap: key 2 is missing"},
        Refused{"1\tone\n2\ttwo\n", "line 1: key 1 leaves a gap: key 0 is missing"},
        Refused{"0\tzero\n1\tone\n0\tagain\n", "line 3: key 0 repeats line 1"},
        Refused{"0\tzero\n1\tone\\x\n", "line 2: bad escape \"\\x\" (only \\n, \\t and \\\\)"},
        Refused{"0\tends with \\\n", "line 1: a backslash ends the text (only \\n, \\t and \\\\)"},
        Refused{"0 zero\n", "line 1: an entry is a key, a tab and the text"},
        Refused{"-1\tminus\n", "line 1: a key is a number from 0 to 1048575"},
        Refused{"1048576\tbeyond\n", "line 1: a key is a number from 0 to 1048575"},
        Refused{"x\tletters\n", "line 1: a key is a number from 0 to 1048575"},
        Refused{"\tno key\n", "line 1: a key is a number from 0 to 1048575"},
        Refused{std::string("0\tzero\n1\tone\0two\n", 17), "line 2: the text holds a zero byte, which would end it early"}));

// Covers out-of-order keys, carriage returns, blank lines and an empty text, which is a valid
// entry. Key 3 holds an escaped backslash followed by an n, which must stay two characters and not
// become a line break; its percent signs must come through untouched.
TEST(Locwrite, SourcesGiveTheirTextsInKeyOrder) {
  std::istringstream in("# comment\r\n2\ttwo\\\\\r\n0\tzero\\none\\ttab\n\n1\t\n3\t50% %s \\\\n\n");
  std::vector<std::string> texts;
  std::string error;
  ASSERT_TRUE(vixtools::ParseLocSource(in, texts, error)) << error;
  EXPECT_EQ(texts, (std::vector<std::string>{"zero\none\ttab", "", "two\\", "50% %s \\n"}));
}

TEST(Locwrite, LanguageListsTakePlainTwoLetterCodes) {
  std::vector<std::string> codes;
  std::string error;
  std::istringstream good("# list\nen fr\n\tde\n");
  ASSERT_TRUE(vixtools::ParseLanguageList(good, codes, error)) << error;
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "fr", "de"}));
  // One `codes` vector serves all the cases: the parser clears it first, so the "en" of an earlier
  // list does not count as a repeat in a later one.
  const std::pair<const char*, const char*> refused[] = {
      {"en\neng\n", "line 2: a language code is two lower-case letters or digits, not 'eng'"},
      {"en ../\n", "line 1: a language code is two lower-case letters or digits, not '../'"},
      {"e/\n", "line 1: a language code is two lower-case letters or digits, not 'e/'"},
      {"en fr en\n", "line 1: the language en is listed twice"},
      {"# none\n", "no languages listed"}};
  for (const auto& [list, message] : refused) {
    std::istringstream in(list);
    EXPECT_FALSE(vixtools::ParseLanguageList(in, codes, error)) << list;
    EXPECT_EQ(error, message);
  }
}

// The offsets count the zero bytes. In English "Hi" takes 3 bytes and the empty text 1, which
// gives 0, 3 and 4; in German "Hallo" takes 6 and "x" 2, which gives 0, 6 and 8. The expected
// strings pass their lengths because they hold zero bytes, and the 8 is written in hexadecimal
// because \8 is no octal escape.
TEST(Locwrite, FilesHoldTheTextsAndTheirOffsets) {
  const std::vector<LocLanguage> languages = {{"en", {"Hi", "", "A\nB"}}, {"de", {"Hallo", "x", "y"}}};
  std::vector<LocFile> files;
  std::string error;
  ASSERT_TRUE(vixtools::BuildLocFiles(languages, files, error)) << error;
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].name, "languages.txt");
  EXPECT_EQ(files[0].bytes, "en de");
  EXPECT_EQ(files[1].name, "en.lang");
  EXPECT_EQ(files[1].bytes, std::string("Hi\0\0A\nB\0", 8));
  EXPECT_EQ(files[2].name, "source.en.map");
  EXPECT_EQ(files[2].bytes, std::string("\0\0\0\0\3\0\0\0\4\0\0\0", 12));
  EXPECT_EQ(files[3].name, "de.lang");
  EXPECT_EQ(files[4].name, "source.de.map");
  EXPECT_EQ(files[4].bytes, std::string("\0\0\0\0\6\0\0\0\x08\0\0\0", 12));
}

TEST(Locwrite, LanguagesNeedTheSameKeysAndAListTheEngineReadsWhole) {
  std::vector<LocFile> files;
  std::string error;
  // Each language is compared with the first one listed, so the message names fr as the one that
  // differs.
  EXPECT_FALSE(vixtools::BuildLocFiles({{"en", {"a", "b"}}, {"fr", {"a"}}}, files, error));
  EXPECT_EQ(error, "the language fr has 1 keys, en has 2: every language needs the same keys");
  std::vector<LocLanguage> many;
  // Makes distinct codes from "aa" to "zd" with one text each, so that the list's length is the
  // sole reason for refusal.
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b : {'a', 'b', 'c', 'd'})
      many.push_back({std::string{a, b}, {"x"}});
  EXPECT_FALSE(vixtools::BuildLocFiles(many, files, error)); // 104 codes: 311 characters
  EXPECT_EQ(error, "the language list is longer than the 257 characters the engine reads");
  many.resize(86); // 86 codes and 85 spaces: 257 characters
  EXPECT_TRUE(vixtools::BuildLocFiles(many, files, error)) << error;
  EXPECT_EQ(files[0].bytes.size(), 257u);
}

// The command: every file written, or none when any source is refused.
class LocwriteCommand : public ::testing::Test {
protected:
  void Put(const std::string& name, const std::string& text) { mFolder.Write(name, text); }
  // The sources must lie in the same folder as the list, where the command looks for them. The
  // output goes to a subfolder because the list and one of the written files are both called
  // languages.txt.
  int Run() {
    return vixtest::RunToolCommand(std::string(VIX_LOCWRITE) + " " + (mFolder / "languages.txt") + " " +
                                       mFolder.MakeFolder("out"),
                                   mFolder, mErrors);
  }
  // Looks in the output folder alone; the input languages.txt always exists in these tests and
  // would hide a missing output.
  bool Written(const char* name) const { return std::filesystem::exists(mFolder / ("out/" + std::string(name))); }

  vixtest::TempFolder mFolder;
  std::string mErrors;
};

// The English source is good and is read first, so this shows that the command reads every source
// before it writes any file. The second run corrects the French source and uses the same folders,
// so the refused run must leave nothing behind that stops it.
TEST_F(LocwriteCommand, WritesNothingWhenASourceIsRefused) {
  Put("languages.txt", "en fr\n");
  Put("en.txt", "0\tNew game\n1\tQuit\n");
  Put("fr.txt", "0\tNouvelle partie\n0\tQuitter\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(mErrors, "ERROR: " + (mFolder / "fr.txt") + ": line 2: key 0 repeats line 1\n");
  for (const char* name : {"languages.txt", "en.lang", "source.en.map"})
    EXPECT_FALSE(Written(name)) << name;
  Put("fr.txt", "0\tNouvelle partie\n1\tQuitter\n");
  EXPECT_EQ(Run(), 0) << mErrors;
  for (const char* name : {"languages.txt", "en.lang", "source.en.map", "fr.lang", "source.fr.map"})
    EXPECT_TRUE(Written(name)) << name;
}

// The list and en.txt are readable, so the failure comes from the second language, and the message
// names the file that was looked for rather than the list.
TEST_F(LocwriteCommand, NamesAMissingSource) {
  Put("languages.txt", "en de\n");
  Put("en.txt", "0\tNew game\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(mErrors, "ERROR: " + (mFolder / "de.txt") + ": cannot open the file\n");
  EXPECT_FALSE(Written("languages.txt"));
}

// The set the build wrote from tests/data/tools/loc, read by the engine.
TEST(LocwriteReadBack, EveryKeyReadsBackItsText) {
  vix::rtti::Class::InitializeClasses();
  vix::SFileDevContext data;
  data.SetFilesystemBase(std::string(VIX_LOCWRITE_FIXTURES) + "/");
  data.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("data://", data);
  constexpr const char* kSourceMap = "data://loc/source";
  vix::AddPooledString(kSourceMap); // pooled before the context, which keeps it
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushContext(vix::EPUSHWHAT_ASSETS, __FILE__, __LINE__);
  vix::LocalizationManager& manager = vix::LocalizationManager::Instance();

  // Key 2 checks the three escapes after a round trip through the files, key 3 an empty text, and
  // key 4 bytes outside ASCII.
  const std::vector<std::string> english = {"New game", "Load game",
                                            "Line one\nLine two\tand a tab \\ a backslash", "",
                                            "R\xc3\xa9sum\xc3\xa9 in UTF-8"};
  const std::vector<std::string> french = {"Nouvelle partie", "Charger", "Une\nDeux", "vide",
                                           "R\xc3\xa9sum\xc3\xa9"};
  EXPECT_TRUE(manager.Init("en"));
  ASSERT_NE(manager.GetSourceMap(), nullptr);
  EXPECT_EQ(manager.GetSourceMap()->GetCount(), 5);
  for (int key = 0; key < 5; ++key)
    EXPECT_EQ(std::string(vix::GetTranslatedString(key)), english[size_t(key)]) << "key " << key;
  // The two languages' texts differ in length, so French texts read through the English offsets
  // would not match: key 1 starts at byte 9 in English and at byte 16 in French.
  EXPECT_TRUE(manager.SetLanguage("fr"));
  for (int key = 0; key < 5; ++key)
    EXPECT_EQ(std::string(vix::GetTranslatedString(key)), french[size_t(key)]) << "key " << key;

  // Looked up while the context is still in place, because after the pop the map can no longer be
  // found by its name, yet it still has to be deleted.
  vix::asset::Asset* source = vix::TranslationMap::GetClassStatic()->FindAsset(kSourceMap);
  memory->PopContext();
  delete source; // popping the context forgot the map
  manager.GetProvider().StopProviding();
}

} // namespace
