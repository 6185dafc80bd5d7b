/*
 * Runs the shared start-up of the world tests through a global googletest environment, before the
 * first test; later calls to InitializeOnce find it done.
 */
#include "world_testing.h"

#include "testing/chsm_testing.h"
#include "testing/skull_streams.h"

#include <gtest/gtest.h>

namespace {

class WorldEnvironment : public ::testing::Environment {
public:
  void SetUp() override { worldtest::InitializeOnce(); }
};

// googletest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const gWorldEnvironment =
    ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

} // namespace

namespace worldtest {

void InitializeOnce() {
  static bool sDone = [] {
    chsmtest::InitializeOnce();
    tolv::LinkWorldClasses();
    // Every world controller's start-up loads the skull comment streams.
    vixtest::ServeSkullStreams();
    return true;
  }();
  (void)sDone;
}

} // namespace worldtest
