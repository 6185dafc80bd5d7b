// Performance items: named stopwatches that accumulate clock cycles between
// Enter and Exit and average them over the last ten frames; the tracker holds
// the tree of items under its root item "root".
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace vix::lev2 {
class GfxTarget;
}

namespace vix {

class CPerformanceItem {
public:
  static constexpr int kiHistorySize = 10;

  explicit CPerformanceItem(const std::string& name);
  CPerformanceItem(const CPerformanceItem&) = delete;
  CPerformanceItem& operator=(const CPerformanceItem&) = delete;

  void Enter();
  void Exit();
  // Calculates the children first, then folds the accumulated cycles into the
  // history, clears them and returns the new average.
  int64_t Calculate();
  // The item is not owned: it must outlive this one, or leave through
  // RemoveItem before it dies.
  void AddItem(CPerformanceItem* item);
  // Forgets the item; nothing when it is not a child of this one.
  void RemoveItem(CPerformanceItem* item);

  std::string GetName() const { return mName; }
  const std::list<CPerformanceItem*>& GetItemList() const { return mChildList; }
  CPerformanceItem* FindItem(const std::string& name) const;
  int64_t GetEnterStamp() const { return miEnterStamp; }
  int64_t GetExitStamp() const { return miExitStamp; }
  int64_t GetAccumulated() const { return miAccumulated; }
  int64_t GetAverage() const { return miAverage; }

  // Tick-timer seconds in clock cycles: advances in steps of one tick.
  static int64_t CurrentStamp();

private:
  std::string mName;
  int64_t miEnterStamp = 0;
  int64_t miExitStamp = 0;
  int64_t miAccumulated = 0;
  int64_t miAverage = 0;
  int64_t miHistory[kiHistorySize] = {}; // newest first
  std::map<std::string, CPerformanceItem*> mChildMap;
  std::list<CPerformanceItem*> mChildList;
};

class CPerformanceTracker {
public:
  // The performance display's switch (off at start). While it is off the
  // per-frame records that would cost every frame as much as its work are
  // skipped: the game scene's items are not entered and a component update
  // opens no checkpoint scope of its own; while it is on they are recorded in
  // full. The game's viewport sets it from its display flag every frame.
  static void SetDisplayOn(bool on) { sbDisplayOn = on; }
  static bool IsDisplayOn() { return sbDisplayOn; }

  // Created on first use, with the root item.
  static CPerformanceTracker& GetRef();

  // Adds the item under the root, unless it is named "root".
  static void AddItem(CPerformanceItem* item);
  // Takes an item out of the tree again (an item that dies leaves first).
  static void RemoveItem(CPerformanceItem* item);
  // Closes the interval since the previous call, calculates the tree, opens
  // the next interval; returns the root's average.
  static int64_t Calculate();
  static const std::list<CPerformanceItem*>& GetItemList();
  // Calculates, then prints "<name> [<average> microsec]" per root child.
  static void TextDump();

  CPerformanceItem& GetRoot() { return mRoot; }

  // The performance display over the target's frame (the graphics layer
  // defines it).
  static void Draw(lev2::GfxTarget* target);

private:
  CPerformanceTracker() : mRoot("root") {}

  CPerformanceItem mRoot;
  static inline bool sbDisplayOn = false;
};

} // namespace vix
