/*
 * Builds what a menu test needs, then lets it drive the menus and look at the outcome. The data
 * files are written once per process, while the sound device, application, scene and menus are set
 * up anew for each test. A test calls Frame, which turns triggers into one manager update, then
 * reads the recorded sounds, the menu stack or the glyphs from DrawMenus. Held triggers, the
 * action list and the menu manager outlive a single test, so SetUp resets them before the test
 * body runs.
 */
#include "menu_testing.h"

#include "bank_description.h"

#include "common/menu/menufile.h"
#include "testing/font_file.h"
#include "testing/null_loader.h"
#include "testing/served_folder.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/application/app_context.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_manager.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace menutest {

std::vector<std::string> MenuTest::sActions;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LanguageText(int key) {
  switch (key) {
  case 15:
    return "Empty";
  case 16:
    return "Slot";
  case 19:
    return "Locked";
  case 20:
    return "World";
  case 21:
    return "Choose";
  case 28:
    return "Carry on";
  default:
    return "text " + std::to_string(key);
  }
}

void WriteLanguage() {
  std::string texts;
  std::string map;
  // Each offset is noted before its text is added, so it marks where that text starts. Keys 0 to 9
  // take seven bytes each with their terminator, which puts key 10 at 70 and key 11 at 78.
  for (int key = 0; key < 48; ++key) {
    vixtest::AppendInt32(map, int32_t(texts.size()));
    texts += LanguageText(key);
    texts += '\0';
  }
  WriteDataFile("loc/languages.txt", "en");
  WriteDataFile("loc/en.lang", texts);
  WriteDataFile("loc/source.en.map", map);
}

void WriteBank() {
  std::ifstream in(std::string(VIX_TEST_DATA_DIR) + "/menus/cursor_bank.txt");
  vixtools::XabBank bank;
  std::string error;
  ASSERT_TRUE(vixtools::ParseBankDescription(in, bank, error)) << error;
  const auto bytes = vixtools::BuildBank(bank);
  WriteDataFile("audio/sfx/generic/menu.xab", std::string(bytes.begin(), bytes.end()));
}

} // namespace

std::string DataFile(const std::string& name) { return vixtest::ServedDataFolder().Path() + "/" + name; }

void WriteDataFile(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path(DataFile(name));
  // An output stream makes no folders itself, so without this a nested name would not be written.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void PrepareMenuData() {
  static const bool sDone = [] {
    vixtest::EnsureNullLoaderTarget();
    WriteDataFile("menuhud/menu.xml", ReadFile(std::string(VIX_TEST_DATA_DIR) + "/menus/menu.xml"));
    for (const char* texture : {"menuhud/textures/menubg", "menuhud/textures/profile_menu_elements01",
                                "menuhud/textures/dialogbg", "menuhud/textures/skull_icon",
                                "menuhud/textures/barbg", "menuhud/textures/sliderbg", "menuhud/textures/logo",
                                "menus/decorative_page", "menus/plain_page", "menus/strip"})
      WriteDataFile(std::string(texture) + ".tga", "");
    WriteDataFile("fonts/demonnight/demon_night.fbin",
                  vixtest::OneGlyphFontBytes(int32_t(kDecorativeLine), int32_t(kDecorativeAdvance), "menus/decorative_page"));
    WriteDataFile("fonts/Vera/vera.fbin", vixtest::OneGlyphFontBytes(int32_t(kPlainLine), int32_t(kPlainAdvance), "menus/plain_page"));
    WriteBank();
    WriteLanguage();
    testing::internal::CaptureStdout();
    const bool loaded = vix::LocalizationManager::Instance().Init("en");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded);
    return true;
  }();
  (void)sDone;
}

void SoundRecorder::DoPlaySound(vix::lev2::AudioInstrumentPlayback* playback) {
  const vix::lev2::AudioProgram* program = playback->GetProgram();
  const vix::lev2::AudioBank* bank = MenuManager::GetSoundBank();
  // The program is identified by comparing pointers with the bank's own entries; the name stays
  // "?" when there is no bank or neither entry matches.
  std::string name = "?";
  for (const char* known : {"cursor_move", "cursor_select"})
    if (bank != nullptr && bank->FindProgram(vix::AddPooledString(known)) == program)
      name = known;
  mSounds.push_back(name);
  mMenuFlags.push_back(playback->GetPlayParam().mbMenu);
}

namespace {
std::vector<int> gHeld;
}

void Press(const std::vector<int>& triggers) {
  vix::lev2::InputState& state = vix::lev2::CInputManager::GetRef().GetInputDevice(0)->RefInputState();
  for (int t : triggers) {
    state.SetTrigger(t, 127);
    gHeld.push_back(t);
  }
  state.BeginCycle();
}

void Release() {
  vix::lev2::InputState& state = vix::lev2::CInputManager::GetRef().GetInputDevice(0)->RefInputState();
  for (int t : gHeld)
    state.SetTrigger(t, 0);
  gHeld.clear();
  state.BeginCycle();
  // Comes after BeginCycle so that edges formed by letting go are gone before the next Press.
  state.ClearEdges();
}

void MenuTest::SetUp() {
  PrepareMenuData();
  mpSound = new SoundRecorder;
  mpSavedDevice = vix::lev2::AudioDevice::ReplaceDevice(mpSound);
  vix::AppContextStack::GetRef().SetCurrentApplication(&mApp);
  mScene = shelltest::LoadScene("exit.qsx");
  // A fatal failure in SetUp skips the test body but not TearDown, which can already rely on
  // mpSavedDevice because the device was swapped first.
  ASSERT_NE(mScene.mScene, nullptr);
  mScene.mScene->mCurrentScenePath = vix::AddPooledString("data://levels/menu/menu.qsx");
  mApp.mpSceneInst = mScene.mScene.get();
  sActions.clear();
  MenuManager::Reset();
  RefMenuDefaults() = MenuDefaults();
  testing::internal::CaptureStdout();
  TolvMenuInit();
  testing::internal::GetCapturedStdout();
  for (MenuFont* font : {MenuManager::GetPlainFont(), MenuManager::GetDecorativeFont()}) {
    ASSERT_NE(font, nullptr);
    // The page files are empty, so the size that texture coordinates depend on is set by hand.
    font->GetPageTexture(0)->SetWidth(256);
    font->GetPageTexture(0)->SetHeight(256);
  }
  ASSERT_NE(MenuManager::GetSoundBank(), nullptr);
  MenuManager::GetSoundBank()->Load();
  Release();
}

void MenuTest::TearDown() {
  Release();
  MenuManager::Reset();
  // mScene is declared after mApp and so is destroyed first; clearing the borrowed pointer keeps
  // mApp from holding a dead scene while its own destructor runs.
  mApp.mpSceneInst = nullptr;
  vix::AppContextStack::GetRef().SetCurrentApplication(nullptr);
  // ReplaceDevice hands back the device it displaces, here the recorder from SetUp, so one
  // statement restores the old device and frees mpSound.
  delete vix::lev2::AudioDevice::ReplaceDevice(mpSavedDevice);
}

void MenuTest::Frame(const std::vector<int>& triggers) {
  Press(triggers);
  MenuManager::Update();
  Release();
}

std::vector<std::string> MenuTest::StackNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < MenuManager::GetStackSize(); ++i)
    names.push_back(MenuManager::GetStackEntry(i)->mName.c_str());
  return names;
}

std::string MenuTest::NextScene() const {
  const char* next = mScene.mScene->mNextScenePath.c_str();
  return next != nullptr ? next : "(none)";
}

std::vector<vix::lev2::CGlyphsRenderable>& MenuTest::DrawMenus() {
  MenuManager::Draw(&mRenderer);
  // The result refers to the recorder's own list, which the next DrawMenus clears; copy it to
  // compare two drawings.
  return mRenderer.Flush();
}

} // namespace menutest
