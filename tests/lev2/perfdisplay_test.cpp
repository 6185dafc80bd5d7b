// The performance display's layout: the two memory lines, one bar and one
// timing line per item with time, the root first, then larger times first.
#include "vix/lev2/ui/perfdisplay.h"

#include "vix/lev2/gfx/font/fontman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace vix::lev2;
using vix::CPerformanceItem;

// root > {a > {c}, b, d}; times from a table.
struct PerfTree {
  CPerformanceItem root{"root"}, a{"a"}, b{"b"}, c{"c"}, d{"d"};
  std::map<const CPerformanceItem*, int64_t> times;
  PerfTree(int64_t troot, int64_t ta, int64_t tb, int64_t tc, int64_t td) {
    root.AddItem(&a);
    root.AddItem(&b);
    root.AddItem(&d);
    a.AddItem(&c);
    times = {{&root, troot}, {&a, ta}, {&b, tb}, {&c, tc}, {&d, td}};
  }
  PerfItemTime Time() const {
    return [this](const CPerformanceItem& item) { return times.at(&item); };
  }
};

std::vector<std::string> Names(const std::vector<const CPerformanceItem*>& items) {
  std::vector<std::string> names;
  for (const CPerformanceItem* item : items)
    names.push_back(item->GetName());
  return names;
}

TEST(PerfDisplay, ItemsComeRootFirstThenLargerTimesFirst) {
  PerfTree tree(10, 30, 50, 40, 20);
  EXPECT_EQ(Names(vix::lev2::CollectPerformanceItems(tree.root, tree.Time())),
            (std::vector<std::string>{"root", "b", "c", "a", "d"}));
  // Untimed items keep the walk's order: the last child first, each item
  // before its children.
  PerfTree idle(0, 0, 0, 0, 0);
  EXPECT_EQ(Names(vix::lev2::CollectPerformanceItems(idle.root, idle.Time())),
            (std::vector<std::string>{"root", "d", "b", "a", "c"}));
}

TEST(PerfDisplay, MemoryLinesShowMiBAndThePercentageFree) {
  PerfTree tree(0, 0, 0, 0, 0);
  const PerfDisplayLayout layout = LayoutPerformanceDisplay(
      tree.root, {4u << 20, 16u << 20}, {(1u << 20) + 5, 3u << 20}, 1000.0, 640, 480, tree.Time());
  EXPECT_EQ(layout.frameZone.x, 40);
  EXPECT_EQ(layout.frameZone.y, 8);
  EXPECT_EQ(layout.frameZone.text, "FZFree<4 MiB> FZSize<16 MiB> FZUsed<12 MiB> pctfree<25.00>");
  EXPECT_EQ(layout.listZone.y, 20);
  EXPECT_EQ(layout.listZone.text, "LZFree<1 MiB> LZSize<3 MiB> LZUsed<1 MiB> pctfree<33.33>");
  EXPECT_TRUE(layout.bars.empty());
  EXPECT_TRUE(layout.timings.empty());
}

struct BarRow {
  float right, top, bottom;
};

void ExpectBars(const PerfDisplayLayout& layout, const std::vector<BarRow>& rows) {
  ASSERT_EQ(layout.bars.size(), rows.size() * 6);
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    const BarRow& r = rows[k];
    const vix::TVector4<float> want[6] = {{9, r.top, 0.5f, 1},       {9, r.bottom, 0.5f, 1},
                                          {r.right, r.bottom, 0.5f, 1}, {9, r.top, 0.5f, 1},
                                          {r.right, r.top, 0.5f, 1},    {r.right, r.bottom, 0.5f, 1}};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(layout.bars[k * 6 + size_t(i)], want[i]) << i;
  }
}

TEST(PerfDisplay, BarsScaleByTheRootTimeAndUntimedItemsTakeNoRow) {
  PerfTree tree(1000, 500, 0, 0, 250);
  const PerfDisplayLayout layout =
      LayoutPerformanceDisplay(tree.root, {0, 1}, {0, 1}, 1000.0, 648, 480, tree.Time());
  ExpectBars(layout, {{647, 457, 471}, {327, 441, 455}, {167, 425, 439}});
  ASSERT_EQ(layout.timings.size(), 3u);
  EXPECT_EQ(layout.timings[0].y, 458);
  EXPECT_EQ(layout.timings[1].y, 442);
  EXPECT_EQ(layout.timings[2].x, 12);
  EXPECT_EQ(layout.timings[2].y, 426);
  EXPECT_EQ(layout.timings[2].text, "d <04 fps> <250.00 msec>");
}

TEST(PerfDisplay, ARootWithLessTimeThanItsChildrenCountsTheirs) {
  PerfTree tree(0, 5, 7, 0, 0); // a and b of 12: b's bar is 7/12 of the width
  const PerfDisplayLayout layout =
      LayoutPerformanceDisplay(tree.root, {0, 1}, {0, 1}, 1000.0, 104, 200, tree.Time());
  ExpectBars(layout, {{103, 177, 191}, {63, 161, 175}, {47, 145, 159}});
  EXPECT_EQ(layout.timings[0].text, "root <83 fps> <12.00 msec>");
  EXPECT_EQ(layout.timings[1].text, "b <142 fps> <7.00 msec>");
  // Nothing timed: no rows.
  PerfTree idle(0, 0, 0, 0, 0);
  EXPECT_TRUE(LayoutPerformanceDisplay(idle.root, {0, 1}, {0, 1}, 1000.0, 104, 200, idle.Time()).bars.empty());
}

TEST(PerfDisplay, TimingLinesShowFramesPerSecondAndMilliseconds) {
  PerfTree tree(100, 0, 0, 0, 0);
  const PerfDisplayLayout layout =
      LayoutPerformanceDisplay(tree.root, {0, 1}, {0, 1}, 10000.0, 100, 100, tree.Time());
  ASSERT_EQ(layout.timings.size(), 1u);
  EXPECT_EQ(layout.timings[0].text, "root <100 fps> <10.00 msec>");
  // A time the clock cannot resolve into frames keeps the count inside int.
  PerfTree tiny(1, 0, 0, 0, 0);
  const PerfDisplayLayout fast =
      LayoutPerformanceDisplay(tiny.root, {0, 0}, {0, 0}, 1e12, 100, 100, tiny.Time());
  EXPECT_EQ(fast.timings[0].text.substr(0, 17), "root <2147483647 ");
  EXPECT_EQ(fast.frameZone.text, "FZFree<0 MiB> FZSize<0 MiB> FZUsed<0 MiB> pctfree<0.00>");
}

} // namespace

#include "perf_testing.h"
#include "render_test_support.h"
#include "testing/font_frame.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

namespace {

// Counts the user-pointer draws and their shapes, and keeps their vertices
// read as the device reads them: four floats each.
class PerfDrawTarget : public vix::lev2::GfxTargetDummy {
public:
  void ImmDrawPrimUP(const void* vertices, int count, vix::lev2::EPrimitiveType type) override {
    ++draws;
    allSixTriangles = allSixTriangles && count == 6 && type == vix::lev2::EPRIM_TRIANGLES;
    const auto* v = static_cast<const vix::TVector4<float>*>(vertices);
    seen.insert(seen.end(), v, v + count);
  }
  int draws = 0;
  bool allSixTriangles = true;
  std::vector<vix::TVector4<float>> seen;
};

// The display is drawn during the frame, while the root item runs and has no
// time yet: the children's time so far scales the bars.
TEST(PerfDisplay, BarsHaveLengthDuringAFrame) {
  CPerformanceItem root("frame"), a("a"), b("b");
  root.AddItem(&a);
  root.AddItem(&b);
  root.Enter();
  perftest::TimeOverTicks(a, 20);
  perftest::TimeOverTicks(b, 10);
  const PerfDisplayLayout layout = LayoutPerformanceDisplay(root, {0, 1}, {0, 1}, 1000.0, 648, 480);
  root.Exit();
  ASSERT_GT(b.GetAccumulated(), 0);
  ASSERT_EQ(layout.bars.size(), 18u);
  // Items follow the root longest first: a sleep of a loaded machine may
  // make b the longer one.
  const float rootRight = layout.bars[2].x, longRight = layout.bars[8].x, shortRight = layout.bars[14].x;
  const double longer = double(std::max(a.GetAccumulated(), b.GetAccumulated()));
  const double shorter = double(std::min(a.GetAccumulated(), b.GetAccumulated()));
  EXPECT_EQ(rootRight, 647.0f);
  EXPECT_GT(shortRight, 9.0f);
  EXPECT_LT(longRight, rootRight);
  EXPECT_NEAR((longRight - 7.0f) / (shortRight - 7.0f), longer / shorter, 0.01);
  ASSERT_EQ(layout.timings.size(), 3u);
  EXPECT_EQ(layout.timings[0].text.substr(0, 6), "frame ");
}

TEST(PerfDisplayDraw, BarsGoOutSixVerticesAtATimeAndTheBoundMaterialIsKept) {
  // Fonts another test made on a window target have no queue locked in this
  // target's frame: they are dropped, and the lines queue no text.
  vix::lev2::CFontMan::Reset();
  PerfDrawTarget target;
  target.SetSize(0, 0, 320, 240);
  vixtest::PlainMaterial material;
  target.BindMaterial(&material);
  vixtest::DebugFontFrame frame;
  frame.Begin(target);
  CPerformanceItem timed("perf draw item");
  vix::CPerformanceTracker::AddItem(&timed);
  perftest::TimeOverTicks(timed, 2);
  const int modColors = target.GetModColorStackDepth();
  const int projections = target.GetPStackDepth();
  vix::CPerformanceTracker::Draw(&target);
  EXPECT_TRUE(target.allSixTriangles);
  // At least the timed item's bar; every vertex at depth 0.5 and at a bar's
  // left (9) or right edge.
  ASSERT_GE(target.seen.size(), 6u);
  for (size_t i = 0; i < target.seen.size(); ++i) {
    EXPECT_EQ(target.seen[i].z, 0.5f) << i;
    EXPECT_GE(target.seen[i].x, 7.0f) << i;
  }
  EXPECT_EQ(target.GetModColorStackDepth(), modColors);
  EXPECT_EQ(target.GetPStackDepth(), projections);
  EXPECT_EQ(target.GetCurMaterial(), &material);
  frame.End();
  vix::CPerformanceTracker::RemoveItem(&timed);
}

} // namespace
