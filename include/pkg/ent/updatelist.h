// The per-frame walk over a family's update list.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/perf_item.h"

#include <cstddef>

namespace vix::ent {

// Updates every instance of the list in order. The list is read by index, so
// that an update that activates an entity cannot leave the walk on freed
// storage. The instances and the blocks they own lie apart in memory: the
// head of the instance sixteen places ahead is fetched while one is updated,
// and the instances twelve, nine, six and three places ahead run their fetch
// stages 0 to 3 (ComponentInst::FetchAhead), so that each block of a chain is
// asked for three updates (four for the head) before the next link is read:
// most updates take less time than a fetch from memory. Whether each update
// runs in its checkpoint scope (ComponentInst::Update) is decided once for
// the walk, from the performance display's state at its start.
template <typename List> void UpdateEach(SceneInst* scene, const List& list) {
  constexpr size_t kStride = 3;
  constexpr size_t kHead = size_t(ComponentInst::kFetchStages) * kStride + 4;
  static_assert(ComponentInst::kFetchStages == 4, "one fetch call per stage below");
  const bool scoped = CPerformanceTracker::IsDisplayOn();
  for (size_t i = 0; i < list.size(); ++i) {
    const size_t count = list.size();
    if (i + kHead < count) {
      const char* ahead = reinterpret_cast<const char*>(list[i + kHead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    auto stage = [&](size_t ahead, int number) {
      if (ahead < count)
        if (const ComponentInst* next = list[ahead])
          next->FetchAhead(number);
    };
    stage(i + 4 * kStride, 0);
    stage(i + 3 * kStride, 1);
    stage(i + 2 * kStride, 2);
    stage(i + kStride, 3);
    // A null element stops with the assertion's text "pinst != 0".
    ComponentInst* pinst = list[i];
    VIX_ASSERT(pinst != 0);
    if (scoped)
      pinst->Update(scene);
    else
      pinst->DoUpdate(scene);
  }
}

} // namespace vix::ent
