// The per-frame walk over a family's update list.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/assert.h"

#include <cstddef>

namespace vix::ent {

// Updates every instance of the list in order. The list is read by index, so
// that an update that activates an entity cannot leave the walk on freed
// storage. The instances and the blocks they own lie apart in memory: the
// head of the instance sixteen places ahead is fetched while one is updated,
// and the instances twelve, nine, six and three places ahead run their fetch
// stages 0 to 3 (ComponentInst::FetchAhead), so that each block of a chain is
// asked for three updates (four for the head) before the next link is read:
// most updates take less time than a fetch from memory.
template <typename List> void UpdateEach(SceneInst* scene, const List& list) {
  constexpr size_t kStride = 3;
  constexpr size_t kStages = size_t(ComponentInst::kFetchStages);
  constexpr size_t kHead = kStages * kStride + 4;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + kHead < list.size()) {
      const char* ahead = reinterpret_cast<const char*>(list[i + kHead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    for (size_t stage = 0; stage < kStages; ++stage) {
      const size_t ahead = i + (kStages - stage) * kStride;
      if (ahead < list.size())
        if (const ComponentInst* next = list[ahead])
          next->FetchAhead(int(stage));
    }
    // A null element stops with the assertion's text "pinst != 0".
    ComponentInst* pinst = list[i];
    VIX_ASSERT(pinst != 0);
    pinst->Update(scene);
  }
}

} // namespace vix::ent
