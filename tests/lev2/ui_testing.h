// Widget test support: a null target that records viewport requests and
// raster states, whose immediate queues and debug-font queues are open for the
// test's life, with a plain material bound (drawing binds the environment's
// default UI material when there is one).
#pragma once

#include "render_test_support.h"
#include "testing/font_frame.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/ui/ui.h"

#include <gtest/gtest.h>
#include <vector>

namespace uitest {

class UITarget : public vix::lev2::GfxTargetDummy {
public:
  void SetViewportFromWidget(vix::lev2::CUIViewport* vp) override { attached.push_back(vp); }
  void ClearViewport(vix::lev2::CUIViewport* vp) override { cleared.push_back(vp); }
  void BindRasterState(const vix::lev2::SRasterState& state, bool) override { bound = state; }
  vix::lev2::SRasterState bound;
  std::vector<vix::lev2::CUIViewport*> attached;
  std::vector<vix::lev2::CUIViewport*> cleared;
};

class UITest : public ::testing::Test {
protected:
  void SetUp() override {
    mSavedColor = vix::lev2::GfxEnv::GetRef()->GetColor();
    target.BindMaterial(&material);
    mFrame.Begin(target);
  }
  void TearDown() override {
    mFrame.End();
    vix::lev2::GfxEnv::GetRef()->SetColor(mSavedColor);
    vix::lev2::CUIWidget::SetUIMatrixTarget(nullptr);
  }
  // The material a widget draw leaves bound.
  vix::lev2::GfxMaterial* UIMaterial() {
    vix::lev2::GfxMaterial* ui = vix::lev2::GfxEnv::GetDefaultUIMaterial();
    return ui != nullptr ? ui : &material;
  }
  const vix::lev2::CVtxBuffer<vix::lev2::SVtxV4C4>& Lines() { return target.RefUILineBuffer(); }
  const vix::lev2::CVtxBuffer<vix::lev2::SVtxV4C4>& Quads() { return target.RefUIQuadBuffer(); }
  const vix::lev2::CVtxBuffer<vix::lev2::SVtxV12C4T8>& Solids() { return target.RefUITexQuadBuffer(); }

  vixtest::PlainMaterial material;
  UITarget target;

private:
  vixtest::DebugFontFrame mFrame;
  vix::TVector4<float> mSavedColor;
};

} // namespace uitest
