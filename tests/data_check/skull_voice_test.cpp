// The skull's comment: the character whose body picks a skull up comments it
// in its own voice, one line from that character's table.
#include "data_check_testing.h"
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/archetypes/world_skullvo.h"
#include "common/events/collision_events.h"
#include "pkg/ent/entity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using datacheck::Complains;
using datacheck::PlayedLevel;
using datacheck::Printed;
using vix::AddPooledString;

// Plays no audio check: a spoken line is recognised by the cursor of a voice table moving on, so
// the test compares every table's cursor before and after the touch.
TEST(SampleSkulls, TheCharacterWhoPicksASkullUpCommentsIt) {
  struct Case {
    const char* player;
    int table; // the character's voice table
  };
  const Case cases[] = {
      {"/player/grix", tolv::SkullVoiceOvers::EGRIX},
      {"/player/kesh", tolv::SkullVoiceOvers::EKESH},
      {"/player/tobble", tolv::SkullVoiceOvers::ETOBBLE},
      {"/player/quorr", tolv::SkullVoiceOvers::EQUORR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    // A new level for each character, so skull1 has not been touched by the case before.
    PlayedLevel played("levels/1/0/1_0");
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    vix::ent::Entity* world = played.Find("world");
    vix::ent::Entity* skull = played.Find("skull1");
    vix::ent::Entity* player = played.Find(c.player);
    ASSERT_TRUE(world != nullptr && skull != nullptr && player != nullptr);
    const auto* controller = world->GetTypedComponent<tolv::WorldControllerInst>();
    ASSERT_NE(controller, nullptr);
    const tolv::SkullVoiceOvers* voices = controller->GetSkullVoiceOvers();
    ASSERT_NE(voices, nullptr);
    // Copied out because voices points at the controller's own tables, whose cursors the pick-up
    // moves.
    size_t before[tolv::SkullVoiceOvers::ENUMCHARACTERS];
    for (int i = 0; i < tolv::SkullVoiceOvers::ENUMCHARACTERS; ++i)
      before[i] = voices->mTables[i].mCursor;

    // The character's body touches the skull, as the world controller's
    // contact test reports it.
    const std::string printed = Printed([&] {
      tolv::ent::event::CollisionEvent touch(player, AddPooledString("body"), AddPooledString("body"));
      skull->Notify(&touch);
    });
    // The cursors are read only after these frames, so a line taken during the notification or
    // just after it counts alike.
    played.Frames(3);
    EXPECT_FALSE(Complains(printed + played.PrintedSoFar())) << printed << played.PrintedSoFar();
    for (int i = 0; i < tolv::SkullVoiceOvers::ENUMCHARACTERS; ++i) {
      const size_t size = voices->mTables[i].mStreams.size();
      // Stops the test before an empty table makes the remainder below divide by zero.
      ASSERT_GT(size, 0u);
      // Only the toucher's table steps, by one and wrapping: with 4 streams, a cursor at 3 goes to
      // 0. A line drawn from another character's table fails for both tables.
      const size_t expected = i == c.table ? (before[i] + 1) % size : before[i];
      EXPECT_EQ(voices->mTables[i].mCursor, expected) << "voice table " << i;
    }
  }
}

} // namespace
