/*
 * Times stretches of work and keeps a rolling average for each item in a tree. Enter and Exit add
 * the ticks between them to a running total; Calculate moves that total into a history, averages
 * it and starts the next period from zero. One static tracker holds the root item, and its own
 * Calculate closes and reopens the root's timing around the walk. Lists hold plain pointers, so an
 * item must be removed before it is destroyed.
 */
#include "vix/kernel/perf_item.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/string_utils.h"
#include "vix/kernel/system.h"
#include "vix/kernel/system_timer.h"
#include "vix/mem/system_heap.h"

namespace vix {

CPerformanceItem::CPerformanceItem(const std::string& name) : mName(name) {}

int64_t CPerformanceItem::CurrentStamp() {
  return int64_t(double(GetTimerSeconds()) * CSystem::GetClockRate());
}

void CPerformanceItem::Enter() { miEnterStamp = CurrentStamp(); }

void CPerformanceItem::Exit() {
  miExitStamp = CurrentStamp();
  miAccumulated += miExitStamp - miEnterStamp;
}

int64_t CPerformanceItem::Calculate() {
  for (CPerformanceItem* child : mChildList)
    child->Calculate();
  // Shifting from the oldest slot down copies each value before it is overwritten, and the oldest
  // drops out. With four slots holding 10, 20, 30, 40 and a new total of 50, the sum is 50 + 30 +
  // 20 + 10 = 110 and the average 27.
  int64_t sum = miAccumulated;
  for (int i = kiHistorySize - 1; i > 0; --i) {
    miHistory[i] = miHistory[i - 1];
    sum += miHistory[i];
  }
  miHistory[0] = miAccumulated;
  miAverage = sum / kiHistorySize;
  miAccumulated = 0;
  return miAverage;
}

// The tree of items is the program's bookkeeping: items are registered while
// any level's memory is current and stay past it, so its lists are program
// memory.
void CPerformanceItem::AddItem(CPerformanceItem* item) {
  SystemHeapScope programMemory;
  mChildMap[item->mName] = item;
  mChildList.push_back(item);
}

void CPerformanceItem::RemoveItem(CPerformanceItem* item) {
  SystemHeapScope programMemory;
  // Leaving the list first keeps the search below from giving the name back to the item being
  // removed.
  mChildList.remove(item);
  auto it = mChildMap.find(item->mName);
  if (it == mChildMap.end() || it->second != item)
    return;
  mChildMap.erase(it);
  // Another child of the same name takes the entry back (the later one, as
  // adding does).
  for (CPerformanceItem* child : mChildList)
    if (child->mName == item->mName)
      mChildMap[child->mName] = child;
}

CPerformanceItem* CPerformanceItem::FindItem(const std::string& name) const {
  auto it = mChildMap.find(name);
  return it == mChildMap.end() ? nullptr : it->second;
}

CPerformanceTracker& CPerformanceTracker::GetRef() {
  static CPerformanceTracker sTracker;
  return sTracker;
}

void CPerformanceTracker::AddItem(CPerformanceItem* item) {
  if (item->GetName() != "root")
    GetRef().mRoot.AddItem(item);
}

void CPerformanceTracker::RemoveItem(CPerformanceItem* item) { GetRef().mRoot.RemoveItem(item); }

int64_t CPerformanceTracker::Calculate() {
  CPerformanceItem& root = GetRef().mRoot;
  root.Exit();
  root.Calculate();
  root.Enter();
  return root.GetAverage();
}

const std::list<CPerformanceItem*>& CPerformanceTracker::GetItemList() {
  return GetRef().mRoot.GetItemList();
}

void CPerformanceTracker::TextDump() {
  // A dump also ends the current period, so it pushes one entry into the histories.
  Calculate();
  for (const CPerformanceItem* item : GetItemList()) {
    const int64_t microseconds = CSystem::ClockCyclesToMicroSeconds(item->GetAverage());
    const std::string line = CreateFormattedString("%s [%d microsec]", item->GetName().c_str(), int(microseconds));
    vixprintf("%s\n", line.c_str());
  }
}

} // namespace vix
