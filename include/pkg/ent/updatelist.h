// The per-frame walk over a family's update list.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/assert.h"

#include <cstddef>

namespace vix::ent {

// Updates every instance of the list in order. The list is read by index, so
// that an update that activates an entity cannot leave the walk on freed
// storage. The instances lie apart in memory (each beside its own entity's):
// the head of the one a few places ahead is fetched while one is updated.
template <typename List> void UpdateEach(SceneInst* scene, const List& list) {
  constexpr size_t kAhead = 4;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + kAhead < list.size()) {
      const char* ahead = reinterpret_cast<const char*>(list[i + kAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    // A null element stops with the assertion's text "pinst != 0".
    ComponentInst* pinst = list[i];
    VIX_ASSERT(pinst != 0);
    pinst->Update(scene);
  }
}

} // namespace vix::ent
