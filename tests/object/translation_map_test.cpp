// Translation maps: loading their key tables for the current language and
// looking texts up through them.
#include "localization_fixture.h"
#include "testing/death.h"

#include "vix/asset/AssetCategory.h"
#include "vix/mem/vixmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vixtest {
namespace {

using vix::GetTranslatedString;
using vix::TranslationMap;

// The length is given because the text holds zero bytes; built from the bare literal, the string
// would end after "Hello". Both texts keep their terminating zero: 5 + 1 + 5 + 1 = 12 bytes, with
// "Hello" at offset 0 and "World" at offset 6.
const std::string kHelloWorld("Hello\0World\0", 12);

// Each test writes its files first and calls Init afterwards, because the language and the source
// map are read from what is on disk at that moment. A later SetLanguage reads again.
class TranslationMapTest : public LocalizationTest {
protected:
  // English and French, with a source map for each.
  void WriteTwoLanguages() {
    WriteLanguageList("en fr");
    WriteLanguage("en", kHelloWorld);
    // "Bonjour" and its zero take 8 bytes, so "Monde" starts at offset 8, where the English second
    // text starts at 6. The two maps therefore differ, and a lookup through the wrong one would
    // miss the start of a word.
    WriteLanguage("fr", std::string("Bonjour\0Monde\0", 14));
    WriteFile("loc/source.en.map", MapOffsets({0, 6}));
    WriteFile("loc/source.fr.map", MapOffsets({0, 8}));
  }
  // May be null, so tests that depend on the map assert it before they use it.
  TranslationMap* Source() { return manager.GetSourceMap(); }
};

TEST_F(TranslationMapTest, TheAssetClassIsRegisteredWithItsTypeNamesAndLoader) {
  vix::asset::AssetClass* clazz = TranslationMap::GetClassStatic();
  EXPECT_EQ(vix::rtti::Class::FindClass("TranslationMap"), clazz);
  auto* category = vix::asset::AssetClass::GetClassStatic();
  EXPECT_EQ(category->FindTypeName("translations"), clazz);
  EXPECT_EQ(category->FindTypeName("CTranslationMap"), clazz);
  // The name is arbitrary on purpose: a loader has to be found whatever the asset is called.
  EXPECT_NE(clazz->FindLoader("any/name/at/all"), nullptr);
}

TEST_F(TranslationMapTest, TextsAreFoundByKeyThroughTheSourceMap) {
  WriteTwoLanguages();
  ASSERT_TRUE(Init("en"));
  ASSERT_NE(Source(), nullptr);
  EXPECT_EQ(Source()->GetCount(), 2);
  EXPECT_STREQ(GetTranslatedString(0), "Hello");
  EXPECT_STREQ(GetTranslatedString(1), "World");

  // The keys stay the same while texts and offsets change together. Key 1 now has to go through
  // offset 8; the English offset 6 would land inside "Bonjour".
  ASSERT_TRUE(manager.SetLanguage("fr"));
  EXPECT_STREQ(GetTranslatedString(0), "Bonjour");
  EXPECT_STREQ(GetTranslatedString(1), "Monde");
}

TEST_F(TranslationMapTest, WithoutAMapFileTheSourceMapHasNoKeys) {
  WriteLanguageList("en");
  WriteLanguage("en", kHelloWorld);
  // Init succeeds all the same: a language needs its text file, not a key table for the source
  // map.
  ASSERT_TRUE(Init("en"));
  // The loader links every name; the map simply finds no file.
  ASSERT_NE(Source(), nullptr);
  EXPECT_EQ(Source()->GetCount(), 0);
  EXPECT_FALSE(Source()->HasTable());
}

TEST_F(TranslationMapTest, AMissingMapFileKeepsTheTableAndCount) {
  WriteTwoLanguages();
  // Written again with a third language, for which there is deliberately no source map file.
  WriteLanguageList("en fr de");
  WriteLanguage("de", std::string("Hallo\0Welt\0", 11));
  ASSERT_TRUE(Init("en"));
  ASSERT_TRUE(manager.SetLanguage("de"));
  EXPECT_EQ(Source()->GetCount(), 2);
  // The offset is the one read from the English map. It still fits, since "Hallo" is as long as
  // "Hello" and the second German text starts at 6 too.
  EXPECT_EQ(Source()->GetOffset(1), 6u);
  EXPECT_STREQ(GetTranslatedString(0), "Hallo");
}

TEST_F(TranslationMapTest, NoMapLoadsWhileNoLanguageIsLoaded) {
  WriteLanguageList("en");
  WriteFile("loc/source.en.map", MapOffsets({0}));
  // The list names "en" and its map exists, but the text file does not, so Init fails. The manager
  // still has a source map to ask, only without keys.
  ASSERT_FALSE(Init("en"));
  ASSERT_NE(Source(), nullptr);
  EXPECT_FALSE(Source()->IsProvided());
  EXPECT_EQ(Source()->GetCount(), 0);
}

TEST_F(TranslationMapTest, TheCountIsTheFileSizeInWholeKeys) {
  WriteLanguageList("en");
  WriteLanguage("en", kHelloWorld);
  // Two offsets of 4 bytes and two stray bytes make 10. The count is 10 / 4 = 2, while the table
  // size keeps all 10.
  WriteFile("loc/source.en.map", MapOffsets({0, 6}) + "ab");
  ASSERT_TRUE(Init("en"));
  EXPECT_EQ(Source()->GetCount(), 2);
  EXPECT_EQ(Source()->GetTableSize(), 10);
  EXPECT_STREQ(GetTranslatedString(1), "World");
}

TEST_F(TranslationMapTest, ALargerMapOfALaterLanguageIsCutToTheTable) {
  WriteTwoLanguages();
  // Four offsets are 16 bytes against the 8 of the English table. The first two are swapped, so
  // key 0 giving "Monde" proves that the French offsets were read and not left over.
  WriteFile("loc/source.fr.map", MapOffsets({8, 0, 8, 0}));
  ASSERT_TRUE(Init("en"));
  // The next frame block follows the table; it must stay untouched.
  unsigned char* after = new (vix::MemNewArray) unsigned char[32];
  // A known pattern makes a write past the table's end visible when the bytes are compared below.
  std::memset(after, 0xa5, 32);

  const std::string output = CaptureOutput([&] { EXPECT_TRUE(manager.SetLanguage("fr")); });
  EXPECT_EQ(output, "WARNING: the map file <data://loc/source.fr.map> holds 16 bytes; only the first 8 are read\n");
  EXPECT_EQ(Source()->GetCount(), 2);
  EXPECT_STREQ(GetTranslatedString(0), "Monde");
  EXPECT_STREQ(GetTranslatedString(1), "Bonjour");
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(after[i], 0xa5) << i;
}

TEST_F(TranslationMapTest, AShorterMapOfALaterLanguageLowersTheCount) {
  WriteTwoLanguages();
  WriteFile("loc/source.fr.map", MapOffsets({8}));
  ASSERT_TRUE(Init("en"));
  ASSERT_TRUE(manager.SetLanguage("fr"));
  // One offset of 4 bytes gives one key. The lower count must not shrink the room for the table,
  // or the way back to English could not hold two keys again.
  EXPECT_EQ(Source()->GetCount(), 1);
  // Going back reads the whole English table again.
  ASSERT_TRUE(manager.SetLanguage("en"));
  EXPECT_EQ(Source()->GetCount(), 2);
  EXPECT_STREQ(GetTranslatedString(1), "World");
}

TEST_F(TranslationMapTest, AMapDeclaredLaterLoadsAtOnceAndUnloadingForgetsItsTable) {
  WriteTwoLanguages();
  WriteFile("menu/strings.en.map", MapOffsets({6, 0, 6}));
  WriteFile("menu/strings.fr.map", MapOffsets({8, 0, 8}));
  ASSERT_TRUE(Init("en"));

  // Opens the scope for the map declared next; the matching PopAssets below is what unloads it.
  PushAssets();
  TranslationMap* menu = Declare<TranslationMap>("data://menu/strings");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetCount(), 0) << "declaring loads nothing";
  ASSERT_TRUE(menu->Load());
  EXPECT_EQ(menu->GetCount(), 3);
  EXPECT_STREQ(menu->Lookup(0), "World");

  // Unloaded: unlinked, no table, the count as it was.
  PopAssets();
  EXPECT_FALSE(menu->HasTable());
  EXPECT_FALSE(menu->IsProvided());
  EXPECT_EQ(menu->GetCount(), 3);
  // A French file for this map exists on disk, so a table that stays absent is due to the
  // unlinking and not to a missing file. The source map is still linked and does change.
  ASSERT_TRUE(manager.SetLanguage("fr"));
  EXPECT_FALSE(menu->HasTable()) << "an unlinked map does not reload";
  EXPECT_STREQ(GetTranslatedString(1), "Monde");
}

// A map whose key-table file name cannot be a path loads no table; nothing stops.
TEST_F(TranslationMapTest, AMapNameThatCannotBeAPathLoadsNoTable) {
  WriteTwoLanguages();
  ASSERT_TRUE(Init("en"));
  PushAssets();
  TranslationMap* map = Declare<TranslationMap>(("data://menu/" + std::string(70, 'm')).c_str());
  ASSERT_NE(map, nullptr);
  testing::internal::CaptureStdout();
  // The result is not checked; the test judges the load by the printed error and the empty map.
  map->Load();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(map->HasTable());
  EXPECT_EQ(map->GetCount(), 0);
  EXPECT_NE(out.find("ERROR: the key table <data://menu/mmm"), std::string::npos) << out;
  PopAssets();
}

// Keys the data does not cover, and texts the key table points at wrongly.
using TranslationMapDeathTest = TranslationMapTest;

TEST_F(TranslationMapDeathTest, KeysAndOffsetsOutsideTheDataStopTheProgram) {
  const std::string stale = AssertMessage(TranslationMap::kStaleDataMessage);
  // Before the design's message, the line that names this project's files
  // and the tool that writes them.
  const auto named = [&](int key, int keys, int bytes) {
    // EXPECT_DEATH matches a regular expression, so the parentheses and dots of this line are
    // escaped. The assert message is appended outside the escaping.
    return EscapeRegex("ERROR: key " + std::to_string(key) + " has no text: the key table <data://loc/source.en.map> (" +
                       std::to_string(keys) + " keys) and the language file <data://loc/en.lang> (" +
                       std::to_string(bytes) +
                       " bytes read) do not agree; one is cut short, damaged or older than the other: write both "
                       "again with tools/locwrite (the build's sample_data target runs it)\n") +
           stale;
  };
  struct Case {
    const char* name;
    std::string texts;
    std::string map;
    int key;
    std::string expected;
  };
  // The 12 bytes of text have offsets 0 to 11, so offset 12 is the first one outside. In the last
  // row "World" runs from 6 to 10 and the 11 bytes end without a zero. Two stray bytes after two
  // offsets do not make key 2 valid.
  const Case cases[] = {
      {"key at the count", kHelloWorld, MapOffsets({0, 6}) + "ab", 2, named(2, 2, 12)},
      {"key far beyond the count", kHelloWorld, MapOffsets({0, 6}), 1000, named(1000, 2, 12)},
      {"invalid key", kHelloWorld, MapOffsets({0, 6}), vix::kInvalidTranslationKey,
       AssertCondition("key != kInvalidTranslationKey")},
      {"negative key", kHelloWorld, MapOffsets({0, 6}), -2, stale},
      {"offset at the end of the texts", kHelloWorld, MapOffsets({0, 12}), 1, named(1, 2, 12)},
      {"offset far outside the texts", kHelloWorld, MapOffsets({0, 0xfffffff0u}), 1, named(1, 2, 12)},
      {"text without its terminating zero", std::string("Hello\0World", 11), MapOffsets({0, 6}), 1,
       named(1, 2, 11)},
  };
  WriteLanguageList("en");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLanguage("en", c.texts);
    WriteFile("loc/source.en.map", c.map);
    ASSERT_TRUE(Init("en"));
    // The lookup dies in a child process, so this process lives on to write the next case's files
    // over these and to call Init again.
    EXPECT_DEATH(GetTranslatedString(c.key), c.expected);
  }
}

TEST_F(TranslationMapDeathTest, AnUnloadedMapFindsNothing) {
  WriteLanguageList("en");
  WriteLanguage("en", kHelloWorld);
  WriteFile("loc/source.en.map", MapOffsets({0, 6}));
  ASSERT_TRUE(Init("en"));
  // Fetched before the unloading, so that the lookup below runs on the very map that lost its
  // table.
  TranslationMap* source = Source();
  // Unloaded: the table is gone while the count stays.
  TranslationMap::GetClassStatic()->GetAssetSet().Unload();
  ASSERT_FALSE(source->HasTable());
  EXPECT_DEATH(source->Lookup(0), AssertMessage(TranslationMap::kStaleDataMessage));
}

} // namespace
} // namespace vixtest
