// Animation sequence tables: which events a span of frames delivers, in
// which order, and the tables read from an object file.
#include "anim_fixtures.h"
#include "vix/object/LoadObject.h"

#include "common/events/animation_events.h"
#include "common/events/timer_events.h"
#include "vix/object/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tolv::ent::AnimSeqTable;

// Keeps the names of the events it is told about.
class NameListener : public vix::event::EventListener {
public:
  bool Notify(const vix::event::Event* event) override {
    std::string name = "?";
    if (auto* finish = dynamic_cast<const tolv::ent::event::AnimFinishEvent*>(event))
      name = finish->GetName().c_str();
    if (auto* timer = dynamic_cast<const tolv::ent::TimerExpiredEvent*>(event))
      name = timer->GetName().c_str();
    names += (names.empty() ? "" : " ") + name;
    return true;
  }
  std::string names;
};

std::string Fire(const AnimSeqTable& table, float from, float to) {
  NameListener listener;
  table.FireEvents(from, to, &listener);
  return listener.names;
}

TEST(AnimSeqTable, SpansDeliverTheKeysCrossedLeavingTheDepartureOut) {
  std::unique_ptr<AnimSeqTable> table(animfix::MakeTable(
      {{5.0f, "five"}, {10.0f, "ten"}, {15.0f, "fifteen"}, {7.0f, "a"}, {7.0f, "b"}, {0.0f, "zero"}}));
  struct Case {
    float from, to;
    const char* want;
  } cases[] = {
      {4.0f, 10.0f, "five a b ten"},
      {5.0f, 9.0f, "a b"},
      {9.0f, 10.0f, "ten"},
      {6.0f, 8.0f, "a b"},
      {8.0f, 6.0f, "b a"},
      {12.0f, 3.0f, "ten b a five"},
      {12.0f, -1.0f, "ten b a five zero"},
      {3.0f, 3.0f, ""},
      {7.0f, 7.0f, ""},
      {15.0f, 30.0f, ""},
      {0.0f, 0.5f, ""},
      {-1.0f, 0.0f, "zero"},
      {15.0f, 14.0f, ""},
      {16.0f, 15.0f, "fifteen"},
      {0.0f, -5.0f, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fire(*table, c.from, c.to), c.want) << c.from << " -> " << c.to;
}

TEST(AnimSeqTable, AnEmptyTableOrNoListenerDeliversNothing) {
  AnimSeqTable empty;
  EXPECT_EQ(Fire(empty, 0.0f, 100.0f), "");
  EXPECT_EQ(Fire(empty, 100.0f, 0.0f), "");
  std::unique_ptr<AnimSeqTable> table(animfix::MakeTable({{1.0f, "one"}}));
  table->FireEvents(0.0f, 2.0f, nullptr);
}

// The data's tables come from the file, keep equal keys in file order, and
// belong to the data (the sanitizer build sees them freed with it).
TEST(AnimSeqTable, TablesReadFromAnObjectFileKeepTheFileOrder) {
  comptest::InitializeOnce();
  std::unique_ptr<vix::Object> loaded;
  comptest::CaptureOutput([&] {
    loaded.reset(vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/components/animatable.qsx").c_str()));
  });
  auto* data = dynamic_cast<tolv::ent::SimpleAnimatableData*>(loaded.get());
  ASSERT_NE(data, nullptr);
  const auto& tables = data->GetAnimSeqTableMap();
  auto walk = tables.find(comptest::P("walk"));
  ASSERT_NE(walk, tables.end());
  EXPECT_EQ(Fire(*walk->second, 0.0f, 60.0f), "step_left land step_right");
  EXPECT_EQ(Fire(*walk->second, 60.0f, 0.0f), "step_right land step_left");
  EXPECT_EQ(data->GetAnimMaskMap().size(), 2u);
  EXPECT_EQ(data->GetAnimationMap().size(), 3u);
}

} // namespace
