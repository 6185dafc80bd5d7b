/*
 * Turns font descriptions into files in a served folder and loads them through the font loader,
 * with page textures played by asset loaders that read no file. A test passes text to FbinFromText
 * and the bytes to LoadFontBytes, which writes them with WriteData and runs a TestFontLoader on
 * the full path. Loading the pages then reaches FontTestPageLoader, which records each name and
 * decides by it whether the load succeeds. The list of loads, the file counter and the folder path
 * are function statics that all tests of the program share.
 */
#include "font_testing.h"
#include "testing/served_folder.h"

#include "testing/temp_folder.h"
#include "vix/asset/AssetClass.h"
#include "vix/file/file_env.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fonttest {

namespace {

class FontTestPageLoader : public vix::asset::AssetLoader {
public:
  bool CheckAsset(const vix::PieceString&) override { return true; }
  bool ResolveAndLoad(vix::asset::Asset* asset) override {
    const std::string name = asset->GetName().c_str();
    FontTestPage::Loads().push_back(name);
    return name.find("missing") == std::string::npos;
  }
  void DestroyAsset(vix::asset::Asset*) override {}
};

bool IsSmall(const vix::asset::Asset& page) {
  return std::string(page.GetName().c_str()).find("small") != std::string::npos;
}

} // namespace

void FontTestPage::Describe() {
  static FontTestPageLoader* sLoader = new FontTestPageLoader();
  GetClassStatic()->AddLoader(sLoader);
}

int FontTestPage::GetWidth() const { return IsSmall(*this) ? 64 : 256; }
int FontTestPage::GetHeight() const { return IsSmall(*this) ? 32 : 256; }

std::vector<std::string>& FontTestPage::Loads() {
  static std::vector<std::string> sLoads;
  return sLoads;
}

const std::string& DataFolder() {
  static const std::string sPath = vixtest::ServedDataFolder().Path() + "/";
  return sPath;
}

std::string WriteData(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string full = DataFolder() + name;
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return full;
}

std::vector<unsigned char> FbinFromText(const std::string& description) {
  std::istringstream in(description);
  vixtools::FbinFont font;
  std::string error;
  // ASSERT_TRUE cannot be used in a function that returns a value, so a bad description marks the
  // test as failed and bytes are still built.
  EXPECT_TRUE(vixtools::ParseFbinDescription(in, font, error)) << error;
  return vixtools::BuildFbin(font);
}

bool LoadFontBytes(TestFont& font, const std::vector<unsigned char>& bytes) {
  // Gives each call in a process its own file: font0.fbin, font1.fbin and so on.
  static int sCount = 0;
  const std::string full = WriteData("fonts/font" + std::to_string(sCount++) + ".fbin", bytes);
  TestFontLoader loader;
  return loader.LoadAsset(&font, vix::file::Path(full.c_str()));
}

} // namespace fonttest

VIX_RTTI_IMPLEMENT(fonttest::FontTestPage, "FontTestPage");
VIX_RTTI_IMPLEMENT(vix::TFont<fonttest::FontTestPage>, "FontTestFont");

#include "vix/gfx/renderer/renderable.h"

void fonttest::SetGlyphPage(vix::lev2::CGlyphsRenderable& renderable, FontTestPage* page) {
  // A FontTestPage is no CTexture, so the stored pointer may be compared but not used as a
  // texture.
  renderable.mpTexture = reinterpret_cast<vix::lev2::CTexture*>(page);
}

#include "vix/lev2/gfx/texture.h"

namespace {

class TestPageTextureLoader : public vix::asset::AssetLoader {
public:
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  static bool Serves(const std::string& name) { return name.rfind("data://testpages/", 0) == 0; }
  bool CheckAsset(const vix::PieceString& name) override {
    return Serves(std::string(name.data(), name.length()));
  }
  bool ResolveAndLoad(vix::asset::Asset* asset) override {
    auto* texture = vix::rtti::downcast<vix::lev2::CTexture*>(asset);
    texture->SetWidth(256);
    texture->SetHeight(256);
    return Serves(asset->GetName().c_str());
  }
  void DestroyAsset(vix::asset::Asset*) override {}
};

} // namespace

void fonttest::ServeTestPageTextures() {
  // The initializer runs on the first call only, so repeated calls add no second loader.
  static const bool sDone = [] {
    vix::lev2::CTexture::GetClassStatic()->AddLoader(new TestPageTextureLoader());
    return true;
  }();
  (void)sDone;
}
