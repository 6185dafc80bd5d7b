// Where a model's textures are looked for: beside the model file, whatever
// folder the file names them in, for a model opened by URL ("data://") and
// for one opened by a file-system path alike; names that cannot name a file
// there are refused with an "ERROR: " line.
#include "model_testing.h"
#include "platform_gfx/d3dx9_fixtures.h"
#include "testing/served_folder.h"
#include "testing/temp_folder.h"

#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;

// One material per texture name, each naming it for its diffuse slot.
std::string MaterialsNaming(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += "material m" + std::to_string(i) + " ModelTestMaterial\ntexture ETEXDEST_DIFFUSE " + names[i] + " 1 1\n";
  return text;
}

// A TGA file `width` texels wide, one high: the width tells which file a
// texture was read from.
std::string TgaOfWidth(uint32_t width) {
  const std::vector<uint8_t> bytes = d3dx9test::MakeTga(width, 1, std::vector<uint32_t>(width, 0xFFFFFFFFu), true);
  return std::string(bytes.begin(), bytes.end());
}

class ModelTextureNames : public testing::Test {
protected:
  void SetUp() override { modeltest::EnsureLoaderTarget(); }

  // Writes the description as `name` under the folder and loads it by
  // `path`; gives what the load printed.
  static std::string Load(XgmModel& model, const vixtest::TempFolder& folder, const std::string& name,
                          const std::string& path, const std::string& description) {
    const std::vector<unsigned char> bytes = modeltest::BuildFromText(description);
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
    XgmModelLoader loader;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loader.LoadAsset(&model, vix::file::Path(path.c_str())));
    return testing::internal::GetCapturedStdout();
  }

  static CTexture* Diffuse(XgmModel& model, int material) {
    return model.GetMaterial(material)->GetTexture(ETEXDEST_DIFFUSE).mpTexture;
  }
};

// The model lies in <temp>/models/ beside its 3-texel "ship"; files of the
// same name one folder up (7 texels) and in a sibling folder (5 texels) are
// never what a name reaches, however it is written.
TEST_F(ModelTextureNames, AModelOpenedByAFilePathFindsItsTexturesBesideIt) {
  vixtest::TempFolder temp;
  temp.Write("models/ship.tga", TgaOfWidth(3));
  temp.Write("ship.tga", TgaOfWidth(7));
  temp.Write("elsewhere/ship.tga", TgaOfWidth(5));
  const std::vector<std::string> names = {
      "ship", "art/ship", "../ship", "../elsewhere/ship", temp / "elsewhere/ship", "c:\\elsewhere\\ship",
  };
  XgmModel model;
  const std::string out = Load(model, temp, "models/ship.xgm", temp / "models/ship.xgm", MaterialsNaming(names));
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  // Each record prints its name as the file writes it.
  for (const std::string& written : names)
    EXPECT_NE(out.find("Loadtexture<" + written + ">\n"), std::string::npos) << out;
  ASSERT_EQ(model.GetNumMaterials(), int(names.size()));
  CTexture* ship = Diffuse(model, 0);
  ASSERT_NE(ship, nullptr) << out;
  EXPECT_EQ(ship->GetWidth(), 3);
  // Named by the URL base of the model's folder, not by "data://".
  const std::string name = ship->GetName().c_str();
  EXPECT_EQ(name.find("folder"), 0u) << name;
  EXPECT_EQ(name.substr(name.find("://")), "://ship");
  for (size_t i = 1; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(Diffuse(model, int(i)), ship);
  }
}

// Two models of one folder share their textures; a model of another folder
// gets the texture beside it.
TEST_F(ModelTextureNames, EachFolderHasItsOwnTextures) {
  vixtest::TempFolder one;
  vixtest::TempFolder two;
  one.Write("hull.tga", TgaOfWidth(2));
  two.Write("hull.tga", TgaOfWidth(4));
  XgmModel first, second, third;
  Load(first, one, "a.xgm", one / "a.xgm", MaterialsNaming({"hull"}));
  Load(second, one, "b.xgm", one / "b.xgm", MaterialsNaming({"hull"}));
  Load(third, two, "a.xgm", two / "a.xgm", MaterialsNaming({"hull"}));
  ASSERT_NE(Diffuse(first, 0), nullptr);
  ASSERT_NE(Diffuse(third, 0), nullptr);
  EXPECT_EQ(Diffuse(second, 0), Diffuse(first, 0));
  EXPECT_EQ(Diffuse(first, 0)->GetWidth(), 2);
  EXPECT_EQ(Diffuse(third, 0)->GetWidth(), 4);
}

// Under "data://" the texture is named as before: the model's URL base and
// folder, then the file name.
TEST_F(ModelTextureNames, AModelUnderTheDataFolderNamesItsTexturesThere) {
  const vixtest::TempFolder& served = vixtest::ServedDataFolder();
  served.Write("texnames/plain/deck.tga", TgaOfWidth(2));
  XgmModel model;
  const std::string out = Load(model, served, "texnames/plain/boat.xgm", "data://texnames/plain/boat.xgm",
                               MaterialsNaming({"deck", "../../deck"}));
  CTexture* deck = Diffuse(model, 0);
  ASSERT_NE(deck, nullptr) << out;
  EXPECT_STREQ(deck->GetName().c_str(), "data://texnames/plain/deck");
  EXPECT_EQ(deck->GetWidth(), 2);
  EXPECT_EQ(Diffuse(model, 1), deck);
}

// A name that leaves no file name, and a model whose own path climbs out of
// its base folder: the texture is refused with an "ERROR: " line and the
// slot stays empty, though a file of that name lies where the name points.
TEST_F(ModelTextureNames, NamesThatCannotStayInTheModelsFolderAreRefused) {
  const vixtest::TempFolder& served = vixtest::ServedDataFolder();
  served.Write("texnames/deck.tga", TgaOfWidth(2));
  served.MakeFolder("texnames/climb/inner");
  struct Case {
    const char* texture;
    const char* model; // the path under the served folder
    const char* line;  // begins the error line
  } cases[] = {
      {"art/..", "texnames/climb/a.xgm", "ERROR: model <data://texnames/climb/a.xgm>: the texture <art/..> names no file"},
      {"art/", "texnames/climb/b.xgm", "ERROR: model <data://texnames/climb/b.xgm>: the texture <art/> names no file"},
      {"c:", "texnames/climb/c.xgm", "ERROR: model <data://texnames/climb/c.xgm>: the texture <c:> names no file"},
      {"deck", "texnames/climb/inner/../../d.xgm",
       "ERROR: texture <data://texnames/climb/inner/../../deck> refused: the name holds a \"..\" segment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    XgmModel model;
    const std::string path = std::string("data://") + c.model;
    const std::string out = Load(model, served, c.model, path, MaterialsNaming({c.texture}));
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    ASSERT_EQ(model.GetNumMaterials(), 1);
    EXPECT_EQ(Diffuse(model, 0), nullptr);
  }
}

} // namespace
