// Each level of the sample world starts as the game starts it (the scene
// file read, the game scene composed, linked and started) and plays a few
// frames: its scripts compile, its streams, models and machines load, and
// nothing prints an error or a warning.
#include "data_check_testing.h"

#include "common/application/levels.h"
#include "common/application/tolvapplication.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/Localization/LocalizationManager.h"
#include "vix/application/app_context.h"
#include "vix/object/LoadObject.h"

#include <memory>

namespace {

using datacheck::Complains;
using datacheck::Printed;

class SampleLevelStart : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() {
    datacheck::Window();
    vix::AddPooledString("data://loc/source");
    static const bool sEnglish = vix::LocalizationManager::Instance().Init("en");
    ASSERT_TRUE(sEnglish);
    static tolv::TolvApplication* sApplication = [] {
      auto* application = new tolv::TolvApplication;
      vix::AppContextStack::GetRef().SetCurrentApplication(application);
      application->Init(0, nullptr);
      return application;
    }();
    spApplication = sApplication;
  }
  static inline tolv::TolvApplication* spApplication = nullptr;
};

TEST_P(SampleLevelStart, StartsAndPlaysWithoutAComplaint) {
  const std::string path = std::string("data://") + GetParam() + ".qsx";
  std::unique_ptr<vix::ent::SceneData> data;
  std::unique_ptr<tolv::TolvSceneInst> scene;
  const std::string read = Printed([&] {
    data.reset(dynamic_cast<vix::ent::SceneData*>(vix::LoadObject(path.c_str())));
  });
  ASSERT_NE(data, nullptr) << read;
  EXPECT_FALSE(Complains(read)) << read;
  data->SetSceneArchetypesPrepared();
  const std::string started = Printed([&] {
    scene = std::make_unique<tolv::TolvSceneInst>(data.get());
    spApplication->mpSceneInst = scene.get();
    scene->mCurrentScenePath = vix::AddPooledString(path.c_str());
    scene->SetMode(2);
    for (int frame = 0; frame < 10; ++frame) {
      spApplication->Update();
      scene->Update();
    }
  });
  EXPECT_FALSE(Complains(started)) << started;
  EXPECT_NE(scene->FindEntity(vix::AddPooledString("world")), nullptr);
  Printed([&] {
    scene->SetMode(4);
    spApplication->mpSceneInst = nullptr;
    scene.reset();
    data.reset();
  });
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, SampleLevelStart,
                         ::testing::Values("levels/menu/menu", "levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7",
                                           "levels/2/1/2_1"));

// The check the scene change and a saved slot's start make before a level
// is opened: the sample levels are there, a level of the design this data
// does not hold is not, nor is a path too long to be one.
TEST(SceneFile, ExistsForEverySampleLevelAndNothingElse) {
  datacheck::Window();
  for (const char* level : {"levels/menu/menu", "levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7", "levels/2/1/2_1"})
    EXPECT_TRUE(tolv::SceneFileExists(("data://" + std::string(level) + ".qsx").c_str())) << level;
  const std::string tooLong = "data://levels/" + std::string(5000, 'a') + ".qsx";
  for (const std::string& path : {std::string("data://levels/3/2/3_2.qsx"), std::string("data://levels/1/0/1_0"),
                                  std::string("data://levels/1/0/"), tooLong})
    EXPECT_FALSE(tolv::SceneFileExists(path.c_str())) << path.substr(0, 40);
  EXPECT_FALSE(tolv::SceneFileExists(nullptr));
}

} // namespace
