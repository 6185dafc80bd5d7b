// The performance display drawn over the frame.
#include "vix/kernel/perf_item.h"

#include "vix/kernel/system.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/ui/perfdisplay.h"
#include "vix/mem/memmanager.h"

namespace vix {

void CPerformanceTracker::Draw(lev2::GfxTarget* target) {
  using namespace lev2;
  CMemoryManager* manager = GetCurrentMemoryManager();
  uintptr_t base = 0;
  PerfZoneUsage frame{0, manager->GetFrameZone().GetSize()};
  manager->GetFrameZone().GetFreeRange(base, frame.free);
  PerfZoneUsage list{0, manager->GetListZone().GetSize()};
  manager->GetListZone().GetAllocationRange(base, list.free);
  const PerfDisplayLayout layout = LayoutPerformanceDisplay(GetRef().GetRoot(), frame, list,
                                                            CSystem::GetClockRate(), target->GetW(),
                                                            target->GetH());
  CFontMan::DrawTextA(target, layout.frameZone.x, layout.frameZone.y, "%s", layout.frameZone.text.c_str());
  CFontMan::DrawTextA(target, layout.listZone.x, layout.listZone.y, "%s", layout.listZone.text.c_str());

  GfxMaterial* previous = target->GetCurMaterial();
  GfxMaterial3DSolid material(target);
  material.RefRasterState().SetBlending(EBLENDING_ADDITIVE);
  material.RefRasterState().SetDepthTest(EDEPTHTEST_ALWAYS);
  material.RefRasterState().SetZWriteMask(false);
  material.SetColorMode(GfxMaterial3DSolid::EMODE_MOD_COLOR);
  target->BindMaterial(&material);
  target->PushModColor(TVector4<float>(0.0f, 0.5f, 0.0f, 1.0f));
  // The bars stand at depth 0.5, which the frame's user-interface projection
  // puts outside the clip volume (it takes depths 0 to 1 to -1 to -3): they go
  // through the target's own orthographic projection of the same pixels,
  // which keeps depths 0 to 1 inside.
  TMatrix4<float> pixels;
  target->Ortho(pixels, 0.0f, float(target->GetW()), 0.0f, float(target->GetH()), 0.0f, 1.0f);
  target->PushPMatrix(pixels);
  for (size_t i = 0; i < layout.bars.size(); i += 6)
    target->ImmDrawPrimUP(&layout.bars[i], 6, EPRIM_TRIANGLES);
  target->PopPMatrix();
  target->ImmQueFlush();
  target->PopModColor();
  target->PushModColor(TVector4<float>::White());
  for (const PerfDisplayText& line : layout.timings)
    CFontMan::DrawTextA(target, line.x, line.y, "%s", line.text.c_str());
  target->ImmQueFlush();
  target->PopModColor();
  // The local material dies on return: the target must not keep it current.
  if (previous != nullptr)
    target->BindMaterial(previous);
}

} // namespace vix
