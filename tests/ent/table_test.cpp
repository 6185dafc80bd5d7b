// Component tables: family order, typed look-ups and family ranges.
#include "testing/ent_test_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace enttest;
using vix::ent::ComponentDataTable;
using vix::ent::ComponentTable;

// Checks how component tables sort their entries and how the lookups choose among several
// candidates. Entries are ordered by family and, inside one family, by insertion. Typed lookups
// want the exact class and take the last match, while lookups by class or class name also accept
// derived classes and take the first. The tests fill a data table directly, or an entity's table
// through the derived fixture, and compare the returned pointers.
class TableTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeClassesOnce(); }

  // The fixture keeps ownership and the caller gets a plain pointer, valid until the test ends. T
  // needs a tag member and must derive from vix::Object.
  template <typename T> T* Data(const char* tag) {
    auto* data = new T;
    data->tag = vix::AddPooledString(tag);
    mOwned.emplace_back(data);
    return data;
  }
  // Flattens the table into one string in table order, so a single comparison checks both content
  // and order.
  static std::string Tags(const ComponentDataTable& table) {
    std::string out;
    for (const auto& item : table.GetComponentsConst()) {
      // dynamic_cast also accepts derived classes, so those are listed by their tag too; only
      // unrelated types become "other;".
      if (auto* motion = dynamic_cast<const MotionData*>(item.second))
        out += std::string(motion->tag.c_str()) + ";";
      else if (auto* audio = dynamic_cast<const AudioData*>(item.second))
        out += std::string(audio->tag.c_str()) + ";";
      else
        out += "other;";
    }
    return out;
  }

  // As a base class member this is destroyed after the members of EntityTableTest, so the data
  // outlives the entity whose components point to it.
  std::vector<std::unique_ptr<vix::Object>> mOwned;
};

TEST_F(TableTest, DataSortsByFamilyAndKeepsInsertionOrderWithinOne) {
  // The multi policy lets several entries share one key, which is needed because the key is the
  // family.
  ComponentDataTable::LutType lut(vix::EKEYPOLICY_MULTILUT);
  ComponentDataTable table(lut);
  table.AddComponent(Data<MotionData>("motion1"));
  table.AddComponent(Data<AudioData>("audio"));
  table.AddComponent(Data<MotionData>("motion2"));
  table.AddComponent(Data<DerivedMotionData>("null"));
  auto* editor = new vix::ent::EditorPropMapData;
  mOwned.emplace_back(editor);
  table.AddComponent(editor);
  // The fourth and fifth items added come out first because their families sort ahead of audio.
  // motion1 stays before motion2 although audio was added between them.
  EXPECT_EQ(Tags(table), "null;other;audio;motion1;motion2;");
}

TEST_F(TableTest, TypedDataIsTheLastExactMatch) {
  ComponentDataTable::LutType lut(vix::EKEYPOLICY_MULTILUT);
  ComponentDataTable table(lut);
  EXPECT_EQ(table.GetTypedData<MotionData>(), nullptr);
  MotionData* first = Data<MotionData>("1");
  MotionData* second = Data<MotionData>("2");
  table.AddComponent(first);
  table.AddComponent(Data<DerivedMotionData>("derived"));
  // Two exact matches are now present, and the later one must win over the first.
  table.AddComponent(second);
  EXPECT_EQ(table.GetTypedData<MotionData>(), second);
  EXPECT_EQ(table.GetTypedData<AudioData>(), nullptr);
  const ComponentDataTable& constant = table;
  EXPECT_EQ(constant.GetTypedData<MotionData>(), second);
}

// Adds an entity with its scene and description, so that lookups can be tested on component
// instances.
class EntityTableTest : public TableTest {
protected:
  EntityTableTest() : mEntity(&mDescription, &mScene) {}

  // The data may be null, which puts the instance in the null family. Data objects go into mOwned,
  // but the instance is handed to the entity's table instead.
  RecordingInst* Add(vix::ent::ComponentData* data, bool derived = false) {
    RecordingInst* inst = derived ? new DerivedRecordingInst(data, &mEntity, false, vix::PoolString())
                                  : new RecordingInst(data, &mEntity, false, vix::PoolString());
    mEntity.GetComponents().AddComponent(inst);
    return inst;
  }

  // Members are constructed in this order. The entity is given pointers to the other two, so it
  // has to stay last.
  vix::ent::SceneInst mScene;
  vix::ent::EntData mDescription;
  vix::ent::Entity mEntity;
};

TEST_F(EntityTableTest, ExactAndByClassLookUpsFollowTheirOwnRules) {
  MotionData* motion = Data<MotionData>("m");
  // All three instances share one data object and therefore one family, so the table keeps them as
  // first, derived, last.
  RecordingInst* first = Add(motion);
  RecordingInst* derived = Add(motion, true);
  RecordingInst* last = Add(motion);
  EXPECT_EQ(mEntity.GetTypedComponent<RecordingInst>(), last);
  EXPECT_EQ(mEntity.GetTypedComponent<DerivedRecordingInst>(), derived);
  // Searching by class stops at the first instance that fits, so this gives first where the typed
  // lookup above gives last.
  EXPECT_EQ(mEntity.GetComponentByClass(RecordingInst::GetClassStatic()), first);
  EXPECT_EQ(mEntity.GetComponentByClass(DerivedRecordingInst::GetClassStatic()), derived);
  EXPECT_EQ(mEntity.GetComponentByClassName(vix::AddPooledString("TestRecordingInst")), first);
  EXPECT_EQ(mEntity.GetComponentByClassName(vix::AddPooledString("TestDerivedRecordingInst")),
            derived);
  const vix::ent::Entity& constant = mEntity;
  EXPECT_EQ(constant.GetTypedComponent<RecordingInst>(), last);
}

TEST_F(EntityTableTest, AnInstanceOfADerivedClassIsOnlyFoundByClass) {
  RecordingInst* derived = Add(Data<MotionData>("m"), true);
  // The exact lookup skips the derived instance even though nothing else is there to return.
  EXPECT_EQ(mEntity.GetTypedComponent<RecordingInst>(), nullptr);
  EXPECT_EQ(mEntity.GetComponentByClass(RecordingInst::GetClassStatic()), derived);
}

TEST_F(EntityTableTest, LookUpsThatFindNothingAnswerNull) {
  EXPECT_EQ(mEntity.GetTypedComponent<RecordingInst>(), nullptr);
  EXPECT_EQ(mEntity.GetComponentByClass(RecordingInst::GetClassStatic()), nullptr);
  // With one instance present, the names below are checked against a table that has something to
  // reject.
  Add(Data<MotionData>("m"));
  const char* names[] = {"NoSuchClassAnywhere", "TestAudioData", "Ent3dEntity"};
  for (const char* name : names)
    EXPECT_EQ(mEntity.GetComponentByClassName(vix::AddPooledString(name)), nullptr) << name;
  EXPECT_EQ(mEntity.GetComponentByClassName(vix::PoolString()), nullptr);
}

TEST_F(EntityTableTest, FamilyRangesHoldOneFamilyInInsertionOrder) {
  RecordingInst* audio = Add(Data<AudioData>("a"));
  RecordingInst* motion1 = Add(Data<MotionData>("m1"));
  RecordingInst* motion2 = Add(Data<MotionData>("m2"));
  // Added last but sorted first. The table is now none, audio, motion1, motion2, at positions 0 to
  // 3.
  RecordingInst* none = Add(nullptr);
  auto& table = mEntity.GetComponents();
  auto motion = table.GetFamilyRange(vix::AddPooledString("motion"));
  // The range is half open: it runs from position 2 up to 4, so the difference is the number of
  // entries.
  ASSERT_EQ(motion.second - motion.first, 2);
  EXPECT_EQ((*motion.first).second, motion1);
  EXPECT_EQ((*(motion.first + 1)).second, motion2);
  auto null_range = table.GetFamilyRange(vix::PoolString());
  ASSERT_EQ(null_range.second - null_range.first, 1);
  EXPECT_EQ((*null_range.first).second, none);
  struct Case {
    const char* family;
    int position; // where the empty range sits
  } cases[] = {{"", 1}, {"b", 2}, {"zzz", 4}, {"aaa", 1}};
  // A family with no entries gives an empty range at the place where it would be inserted. "b"
  // falls between audio and motion, at 2; "zzz" comes after all four entries, at 4; "aaa" sorts
  // before audio but after the null family, at 1.
  for (const Case& c : cases) {
    auto range = table.GetFamilyRange(vix::AddPooledString(c.family));
    EXPECT_EQ(range.first, range.second) << c.family;
    EXPECT_EQ(range.first - table.GetComponents().begin(), c.position) << c.family;
  }
  EXPECT_EQ(table.GetComponents()[1].second, audio);
}

} // namespace
