#include "localization_fixture.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/mem/vixmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vixtest {
namespace {

using vix::LocalizationManager;

// Counts the manager's start notifications.
class StartCounter : public vix::util::dependency::Dependent {
public:
  StartCounter() { SetProvider(&LocalizationManager::Instance().GetProvider()); }
  ~StartCounter() override { SetProvider(nullptr); }
  int starts = 0;

protected:
  void OnProviderStarted() override { ++starts; }
};

using LocalizationManagerTest = LocalizationTest;

// Init again gives back the previous block: nothing piles up in any zone,
// and the block stays usable after the memory context of Init is popped.
TEST_F(LocalizationManagerTest, InitAgainGivesBackThePreviousTextBlock) {
  WriteLanguageList("en");
  WriteLanguage("en", LanguageTexts(1000));
  vix::CMemoryManager& root = vix::GetRootMemoryManager();
  ASSERT_TRUE(Init("en"));
  const char* first = manager.GetTextBlock();
  ASSERT_NE(first, nullptr);
  uintptr_t frameBase = 0, listBase = 0;
  uint32_t frameBytes = 0, listBytes = 0;
  vix::CMemoryManager& current = *vix::GetCurrentMemoryManager();
  current.GetFrameZone().GetFreeRange(frameBase, frameBytes);
  root.GetListZone().GetAllocationRange(listBase, listBytes);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(Init("en"));
  uintptr_t base = 0;
  uint32_t bytes = 0;
  current.GetFrameZone().GetFreeRange(base, bytes);
  EXPECT_EQ(bytes, frameBytes);
  root.GetListZone().GetAllocationRange(base, bytes);
  // A hundred blocks of 1000 bytes kept would take 100000; other small
  // blocks (pooled names) may come and go, so where the last block lands
  // depends on what else the zone holds by then.
  EXPECT_LT(int64_t(listBytes) - int64_t(bytes), 1000);

  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushContext(vix::EPUSHWHAT_ASSETS, __FILE__, __LINE__);
  ASSERT_TRUE(Init("en"));
  const char* inContext = manager.GetTextBlock();
  memory->PopContext();
  EXPECT_TRUE(manager.SetLanguage("en"));
  EXPECT_EQ(manager.GetTextBlock(), inContext);
  EXPECT_TRUE(root.GetListZone().InsideZone(inContext));
}

TEST_F(LocalizationManagerTest, TheLargestLanguageFileSizesTheTextBlock) {
  WriteLanguageList("en fr de");
  WriteLanguage("en", LanguageTexts(1000));
  WriteLanguage("fr", LanguageTexts(1400));
  WriteLanguage("de", LanguageTexts(1200));

  EXPECT_TRUE(Init("en"));
  EXPECT_EQ(manager.GetTextBlockSize(), 1400);
  EXPECT_EQ(manager.GetLoadedSize(), 1000);
  EXPECT_EQ(manager.GetLanguage(), vix::PieceString("en"));
  EXPECT_TRUE(manager.GetProvider().Providing());

  EXPECT_TRUE(manager.SetLanguage("fr"));
  EXPECT_EQ(manager.GetLoadedSize(), 1400);
  EXPECT_EQ(manager.GetLanguage(), vix::PieceString("fr"));
}

TEST_F(LocalizationManagerTest, OnlyTheFirstTwoCharactersOfACodeAndOfTheListCount) {
  struct Case {
    const char* list;
    int block;
  };
  // en: 100 bytes, fr: 300 bytes.
  const std::string dropped = std::string(254, ' ') + "en fr"; // "fr" starts at character 258
  const Case cases[] = {
      {"en\n", 100},        // a line break after the code
      {"en xx", 100},       // no file for xx
      {"  en   fr  ", 300}, // runs of spaces
      {"english", 100},     // two characters name the file
      {dropped.c_str(), 100},
  };
  WriteLanguage("en", LanguageTexts(100));
  WriteLanguage("fr", LanguageTexts(300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    WriteLanguageList(c.list);
    EXPECT_TRUE(Init("english"));
    EXPECT_EQ(manager.GetTextBlockSize(), c.block);
    EXPECT_EQ(manager.GetLanguage(), vix::PieceString("en"));
  }
}

TEST_F(LocalizationManagerTest, WithoutLanguageFilesNothingIsLoadedOrProvided) {
  StartCounter counter;
  // No file opens: no block, the language is refused.
  WriteLanguageList("en fr");
  EXPECT_FALSE(Init("en"));
  EXPECT_EQ(manager.GetTextBlockSize(), 0);
  EXPECT_EQ(manager.GetLanguage(), vix::PieceString(""));
  EXPECT_FALSE(manager.GetProvider().Providing());

  // An empty file opens: the code is taken but there is nothing to load.
  WriteLanguage("en", "");
  EXPECT_TRUE(Init("en"));
  EXPECT_EQ(manager.GetTextBlockSize(), 0);
  EXPECT_EQ(manager.GetLanguage(), vix::PieceString("en"));
  EXPECT_FALSE(manager.GetProvider().Providing());
  EXPECT_EQ(manager.TextAt(0), nullptr);
  EXPECT_EQ(counter.starts, 0);
}

TEST_F(LocalizationManagerTest, AMissingLanguageListIsReported) {
  WriteLanguage("en", LanguageTexts(100));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Init("en"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: could not open the language list <data://loc/languages.txt>\n");
  EXPECT_EQ(manager.GetTextBlockSize(), 0);
  EXPECT_EQ(manager.GetLanguage(), vix::PieceString("en"));
}

TEST_F(LocalizationManagerTest, ALanguageWhoseFileDoesNotOpenKeepsThePreviousOne) {
  WriteLanguageList("en de");
  WriteLanguage("en", LanguageTexts(100));
  StartCounter counter;
  ASSERT_TRUE(Init("en"));
  ASSERT_EQ(counter.starts, 1);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(manager.SetLanguage("de"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: could not open the language file <data://loc/de.lang>; the language stays <en>\n");
  EXPECT_EQ(manager.GetLanguage(), vix::PieceString("en"));
  EXPECT_EQ(manager.GetLoadedSize(), 100);
  EXPECT_STREQ(manager.TextAt(6), "World");
  EXPECT_TRUE(manager.GetProvider().Providing());
  EXPECT_EQ(counter.starts, 1);
}

TEST_F(LocalizationManagerTest, EveryLanguageSwitchRestartsTheDependants) {
  WriteLanguageList("en fr");
  WriteLanguage("en", LanguageTexts(100));
  WriteLanguage("fr", LanguageTexts(100));
  StartCounter counter;
  ASSERT_TRUE(Init("en"));
  EXPECT_TRUE(manager.SetLanguage("fr"));
  EXPECT_TRUE(manager.SetLanguage("en"));
  EXPECT_EQ(counter.starts, 3);
}

TEST_F(LocalizationManagerTest, TextsAreFoundOnlyWhenTerminatedInsideTheLoadedLanguage) {
  WriteLanguageList("en");
  WriteLanguage("en", std::string("Hello\0World\0tail", 16));
  ASSERT_TRUE(Init("en"));
  EXPECT_STREQ(manager.TextAt(0), "Hello");
  EXPECT_STREQ(manager.TextAt(6), "World");
  EXPECT_STREQ(manager.TextAt(8), "rld");
  EXPECT_STREQ(manager.TextAt(11), "");
  EXPECT_EQ(manager.TextAt(12), nullptr); // "tail" has no terminating zero
  EXPECT_EQ(manager.TextAt(16), nullptr);
  EXPECT_EQ(manager.TextAt(0xffffffffu), nullptr);
}

TEST_F(LocalizationManagerTest, AShorterLanguageLimitsTheTextsToItsOwnFile) {
  WriteLanguageList("en fr");
  WriteLanguage("en", std::string("Hello\0", 6));
  WriteLanguage("fr", std::string("Bonjour\0Monde\0", 14));
  ASSERT_TRUE(Init("fr"));
  EXPECT_STREQ(manager.TextAt(8), "Monde");
  ASSERT_TRUE(manager.SetLanguage("en"));
  // The French texts still lie in the block but are not the current language's.
  EXPECT_EQ(manager.TextAt(8), nullptr);
}

TEST_F(LocalizationManagerTest, ALanguageFileLargerThanTheBlockIsCutToIt) {
  WriteLanguageList("en");
  WriteLanguage("en", LanguageTexts(64));
  ASSERT_TRUE(Init("en"));
  // The next frame block follows the text block; it must stay untouched.
  char* after = new (vix::MemNewArray) char[64];
  std::memset(after, 0x5a, 64);

  WriteLanguage("xl", std::string(200, 'y'));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(manager.SetLanguage("xl"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: the language file <data://loc/xl.lang> holds 200 bytes; only the first 64 are read\n");
  EXPECT_EQ(manager.GetLoadedSize(), 64);
  EXPECT_EQ(manager.TextAt(0), nullptr); // cut before its terminating zero
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(after[i], 0x5a) << i;
}

} // namespace
} // namespace vixtest
