/*
 * Computes the text lines and bars of the performance display and draws nothing itself. The item
 * tree is flattened into a list with the root first and the others by falling time. Bars and
 * timing lines are then built from that same list, so each line of text lies on its bar. The
 * caller supplies the function that gives an item's time.
 */
#include "vix/lev2/ui/perfdisplay.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdio>

namespace vix::lev2 {

namespace {

// The attribute lets the compiler check the arguments against the format, as it does for printf.
std::string PerfFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string PerfFormat(const char* format, ...) {
  // Longer text is cut to 255 characters and still ends in a zero.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Sizes are cut to whole MiB. A zone of 64 MiB with 16 free shows 48 used and 25.00 percent free;
// a zone of size 0 shows 0 percent.
PerfDisplayText PerfMemoryLine(int y, const char* zone, PerfZoneUsage usage) {
  const uint32_t used = usage.size - usage.free;
  const double pctfree = usage.size != 0 ? double(usage.free) / double(usage.size) * 100.0 : 0.0;
  return {40, y,
          PerfFormat("%sFree<%d MiB> %sSize<%d MiB> %sUsed<%d MiB> pctfree<%3.2f>", zone,
                     int(usage.free >> 20), zone, int(usage.size >> 20), zone, int(used >> 20),
                     pctfree)};
}

// 1 / seconds truncated, kept inside int for times the clock cannot resolve.
int PerfFramesPerSecond(double seconds) {
  const double fps = 1.0 / seconds;
  // 0.016 seconds gives 62.5 and shows 62, while a time of 0 gives infinity and shows INT_MAX. The
  // range is tested first because converting a double that does not fit an int is undefined.
  if (!(fps > double(INT_MIN) && fps < double(INT_MAX)))
    return fps > 0 ? INT_MAX : INT_MIN;
  return int(fps);
}

} // namespace

int64_t AccumulatedPerfTime(const CPerformanceItem& item) { return item.GetAccumulated(); }

std::vector<const CPerformanceItem*> CollectPerformanceItems(const CPerformanceItem& root,
                                                             const PerfItemTime& time) {
  std::vector<const CPerformanceItem*> items;
  // The tree is walked with an explicit stack, so its depth costs no recursion. The walk order
  // survives only between items of equal time, since the sort is stable.
  std::vector<const CPerformanceItem*> stack{&root};
  while (!stack.empty()) {
    const CPerformanceItem* item = stack.back();
    stack.pop_back();
    items.push_back(item);
    for (const CPerformanceItem* child : item->GetItemList())
      stack.push_back(child);
  }
  std::stable_sort(items.begin(), items.end(), [&](const CPerformanceItem* a, const CPerformanceItem* b) {
    // The root leads whatever its time. Compared with itself it gives false, as the sort requires
    // of its ordering.
    if (a == &root || b == &root)
      return a == &root && b != &root;
    return time(*a) > time(*b);
  });
  return items;
}

PerfDisplayLayout LayoutPerformanceDisplay(const CPerformanceItem& root, PerfZoneUsage frameZone,
                                           PerfZoneUsage listZone, double clockRate, int w, int h,
                                           const PerfItemTime& time) {
  PerfDisplayLayout layout;
  layout.frameZone = PerfMemoryLine(8, "FZ", frameZone);
  layout.listZone = PerfMemoryLine(20, "LZ", listZone);
  // The display is drawn during the frame, before the root item has exited
  // and added the frame's time: until then the root counts the time of its
  // children, so that the bars have the children's proportions.
  int64_t children = 0;
  for (const CPerformanceItem* child : root.GetItemList())
    children += time(*child);
  // A root still at 0 with children of 30 and 10 counts as 40, so the children's bars take 0.75
  // and 0.25 of the width.
  const int64_t total = std::max(time(root), children);
  const PerfItemTime timeSoFar = [&](const CPerformanceItem& item) { return &item == &root ? total : time(item); };
  const std::vector<const CPerformanceItem*> items = CollectPerformanceItems(root, timeSoFar);
  int k = 0;
  for (const CPerformanceItem* item : items) {
    // Items without time take no row. The timing loop makes the same test, which keeps its rows
    // level with the bars.
    if (timeSoFar(*item) == 0)
      continue;
    // The total can be 0 while a deeper item has time, hence the guard.
    const float f = total != 0 ? float(double(timeSoFar(*item)) / double(total)) : 0.0f;
    // With w at 648, a share of 0.5 ends at 327 and a full share at 647.
    const float right = f * float(w - 8) + 8.0f - 1.0f;
    // With h at 480, the first bar spans 457 to 471 and the next one 441 to 455.
    const float top = float(h - 24 - 16 * k + 1);
    const float bottom = float(h - 8 - 16 * k - 1);
    // Two triangles make up one bar, so the list grows by six corners at a time, and the drawing
    // code steps through it by six.
    const TVector4<float> corners[6] = {{9, top, 0.5f, 1},     {9, bottom, 0.5f, 1},
                                        {right, bottom, 0.5f, 1}, {9, top, 0.5f, 1},
                                        {right, top, 0.5f, 1},    {right, bottom, 0.5f, 1}};
    layout.bars.insert(layout.bars.end(), corners, corners + 6);
    ++k;
  }
  // For a height of 480 this starts at 458, just inside the first bar, and then climbs by the
  // bars' step of 16.
  int y = h - 22;
  for (const CPerformanceItem* item : items) {
    if (timeSoFar(*item) == 0)
      continue;
    // The clock rate is in ticks per second and must not be zero.
    const double seconds = double(timeSoFar(*item)) / clockRate;
    layout.timings.push_back({12, y,
                              PerfFormat("%s <%02d fps> <%2.2f msec>", item->GetName().c_str(),
                                         PerfFramesPerSecond(seconds), seconds * 1000.0)});
    y -= 16;
  }
  return layout;
}

} // namespace vix::lev2
