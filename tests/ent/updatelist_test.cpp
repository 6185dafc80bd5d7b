// The family walk: every instance updated in list order, and the fetch
// stages each instance asked for run ahead of its update, in stage order.
#include "pkg/ent/updatelist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vix::ent::ComponentInst;

// Logs "f<index>.<stage>" for each fetch stage and "u<index>" for each update.
class Probe : public ComponentInst {
public:
  Probe(int index, unsigned stages, std::vector<std::string>* log) : ComponentInst(nullptr, nullptr), miIndex(index), mpLog(log) {
    SetFetchStages(stages);
  }
  void DoUpdate(vix::ent::SceneInst*) override { mpLog->push_back("u" + std::to_string(miIndex)); }

protected:
  void DoFetchAhead(int stage) const override {
    mpLog->push_back("f" + std::to_string(miIndex) + "." + std::to_string(stage));
  }

private:
  int miIndex;
  std::vector<std::string>* mpLog;
};

// The log entries of one instance, in order.
std::vector<std::string> Of(const std::vector<std::string>& log, int index) {
  std::vector<std::string> mine;
  for (const std::string& entry : log) {
    const std::string key = entry.substr(1, entry.find('.') == std::string::npos ? std::string::npos : entry.find('.') - 1);
    if (key == std::to_string(index))
      mine.push_back(entry);
  }
  return mine;
}

TEST(UpdateEach, UpdatesInOrderAndRunsTheAskedStagesBeforeEachUpdate) {
  constexpr int kCount = 40;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<Probe>> probes;
  std::vector<ComponentInst*> list;
  // Every third instance asks for no stage, every third one for stages 1
  // and 3 only, the others for all four.
  for (int i = 0; i < kCount; ++i) {
    const unsigned stages = i % 3 == 0 ? 0u : i % 3 == 1 ? 0b1010u : 0b1111u;
    probes.push_back(std::make_unique<Probe>(i, stages, &log));
    list.push_back(probes.back().get());
  }
  vix::ent::UpdateEach(nullptr, list);

  std::vector<std::string> updates;
  for (const std::string& entry : log)
    if (entry[0] == 'u')
      updates.push_back(entry);
  ASSERT_EQ(updates.size(), size_t(kCount));
  for (int i = 0; i < kCount; ++i)
    EXPECT_EQ(updates[size_t(i)], "u" + std::to_string(i));

  // An instance gets stage s while the walk is 3 * (4 - s) places before it:
  // the first instances of the list miss the early stages.
  for (int i = 0; i < kCount; ++i) {
    std::vector<std::string> expected;
    const unsigned stages = i % 3 == 0 ? 0u : i % 3 == 1 ? 0b1010u : 0b1111u;
    for (int stage = 0; stage < ComponentInst::kFetchStages; ++stage)
      if (((stages >> stage) & 1u) != 0 && i >= 3 * (ComponentInst::kFetchStages - stage))
        expected.push_back("f" + std::to_string(i) + "." + std::to_string(stage));
    expected.push_back("u" + std::to_string(i));
    EXPECT_EQ(Of(log, i), expected) << "instance " << i;
  }
}

TEST(UpdateEach, AnEmptyOrShortListIsWalkedWhole) {
  std::vector<std::string> log;
  std::vector<ComponentInst*> list;
  vix::ent::UpdateEach(nullptr, list);
  EXPECT_TRUE(log.empty());
  Probe only(0, 0b1111u, &log);
  list.push_back(&only);
  vix::ent::UpdateEach(nullptr, list);
  EXPECT_EQ(log, std::vector<std::string>{"u0"});
}

} // namespace
