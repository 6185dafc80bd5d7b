/*
 * Copies the renderer's linked queue into a vector, then reverses it, because the walk meets the
 * newest renderable first.
 */
#include "ent_draw_testing.h"

#include <algorithm>

namespace enttest {

std::vector<vix::lev2::IRenderable*> QueuedInOrder(const vix::lev2::Renderer& renderer) {
  std::vector<vix::lev2::IRenderable*> out;
  for (auto* node = renderer.GetQueueList().GetHead(); node != nullptr; node = node->mpNext)
    out.push_back(node->mpRenderable);
  std::reverse(out.begin(), out.end());
  return out;
}

} // namespace enttest
