// The name check every loader of names from data files runs: names that would
// leave the folder of their URL base are refused with an "ERROR: " line.
#include "vix/asset/AssetNameCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AssetNameCheck, RefusesNamesThatLeaveTheirFolder) {
  struct Case {
    const char* name;
    bool accepted;
    const char* fault;
  };
  const Case cases[] = {
      {"data://textures/wall", true, ""},
      {"tessorshader://ui", true, ""},
      {"textures/wall", true, ""},
      {"data://a..b/c...d/..e", true, ""}, // dots inside a segment are names
      {"", true, ""},
      {"data://../secret", false, "a \"..\" segment"},
      {"data://textures/../../secret", false, "a \"..\" segment"},
      {"data://textures\\..\\secret", false, "a \"..\" segment"},
      {"textures/..", false, "a \"..\" segment"},
      {"..", false, "a \"..\" segment"},
      {"/etc/passwd", false, "an absolute path"},
      {"\\windows\\system", false, "an absolute path"},
      {"data:///etc/passwd", false, "an absolute path"},
      {"c:/windows/system", false, "a drive prefix"},
      {"data://C:\\windows", false, "a drive prefix"},
      {"data://tessorshader://d:/shaders/ui", false, "a drive prefix"},
      {"data://tessorshader://../ui", false, "a \"..\" segment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    const bool accepted = vix::asset::CheckAssetName(vix::PieceString(c.name), "texture");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(accepted, c.accepted);
    if (c.accepted)
      EXPECT_EQ(out, "");
    else
      EXPECT_EQ(out, std::string("ERROR: texture <") + c.name + "> refused: the name holds " + c.fault + "\n");
  }
}

} // namespace
