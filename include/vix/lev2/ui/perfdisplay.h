// The performance display: the frame-zone and list-zone usage, then one bar
// and one timing line per performance item with time, largest first (the
// root item first), drawn over the frame by CPerformanceTracker::Draw.
#pragma once

#include "vix/kernel/perf_item.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vix::lev2 {

struct PerfDisplayText {
  int x, y;
  std::string text;
};

struct PerfDisplayLayout {
  PerfDisplayText frameZone; // at (40, 8)
  PerfDisplayText listZone;  // at (40, 20)
  // Two triangles per item at depth 0.5, as the 16-byte vertices the target's
  // user-pointer draw reads (the fourth float 1).
  std::vector<TVector4<float>> bars;
  std::vector<PerfDisplayText> timings;
};

struct PerfZoneUsage {
  uint32_t free, size; // bytes
};

// An item's time in clock cycles: its accumulated cycles unless a caller
// reads them from elsewhere.
using PerfItemTime = std::function<int64_t(const CPerformanceItem&)>;
int64_t AccumulatedPerfTime(const CPerformanceItem& item);

// Every item of the tree, the root first, then by time, larger first.
std::vector<const CPerformanceItem*> CollectPerformanceItems(const CPerformanceItem& root,
                                                             const PerfItemTime& time = AccumulatedPerfTime);

// What the display shows on a target of width w and height h.
PerfDisplayLayout LayoutPerformanceDisplay(const CPerformanceItem& root, PerfZoneUsage frameZone,
                                           PerfZoneUsage listZone, double clockRate, int w, int h,
                                           const PerfItemTime& time = AccumulatedPerfTime);

} // namespace vix::lev2
