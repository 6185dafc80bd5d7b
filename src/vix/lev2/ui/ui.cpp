/*
 * Keeps widget rectangles, lays out children inside groups, draws the widget tree and maps points
 * between world space and a widget's rectangle. Setters store 16-bit coordinates and mark the size
 * dirty; the next draw sees the flag and runs resize before it draws. Base widgets draw and test
 * events between a push and a pop of a model matrix, and the target for those pushes is shared
 * through a static.
 */
#include "vix/lev2/ui/ui.h"

#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/ui/uistyle.h"

namespace vix::lev2 {

GfxTarget* CUIWidget::gpUIMatrixTarget = nullptr;
int CUIWidget::giUIMatrixLevel = 0;

// Enabled, owned by its group and size dirty; idle; horizontal resize type 0,
// vertical resize type 6 (bits 7-9).
CUIWidget::CUIWidget(const std::string& name, int x, int y, int w, int h)
    : miX(int16_t(x)), miY(int16_t(y)), miW(int16_t(w)), miH(int16_t(h)),
      miX2(int16_t(x + w)), miY2(int16_t(y + h)), mName(name) {
  mFlags.SetWord(CWidgetFlags::kEnabled | CWidgetFlags::kOwned | CWidgetFlags::kSizeDirty |
                 (6u << 7));
}

CUIWidget::~CUIWidget() = default;

void CUIWidget::SetX(int x) {
  // Runs before the store, while the members still hold the old rectangle; the other base setters
  // keep the same order.
  KeepPreviousRect();
  miX = int16_t(x);
  mFlags.SetSizeDirty();
}

void CUIWidget::SetY(int y) {
  KeepPreviousRect();
  miY = int16_t(y);
  mFlags.SetSizeDirty();
}

void CUIWidget::SetW(int w) {
  KeepPreviousRect();
  miW = int16_t(w);
  mFlags.SetSizeDirty();
}

void CUIWidget::SetH(int h) {
  KeepPreviousRect();
  miH = int16_t(h);
  mFlags.SetSizeDirty();
}

void CUIWidget::SetSize(int x, int y, int w, int h) {
  KeepPreviousRect();
  miX = int16_t(x);
  miY = int16_t(y);
  miW = int16_t(w);
  miH = int16_t(h);
  mFlags.SetSizeDirty();
}

// Derives the far edges, so x 10 and width 50 give miX2 60. Until this runs after a setter, miX2
// and miY2 still describe the earlier rectangle.
void CUIWidget::resize() {
  miX2 = int16_t(miX + miW);
  miY2 = int16_t(miY + miH);
  mFlags.SetSizeDirty(false);
}

// The state climbs one step per event while the event lies inside: idle, arrived, entered. An
// event outside drops it back to idle, and other states, such as dragging, stay as they are while
// inside. The event is not consumed here.
EUIHandled CUIWidget::UIEventHandler(CUIEvent* event) {
  PushUIMatrix();
  if (!IsEventInWidget(event))
    mFlags.SetState(EUIWIDGETSTATE_IDLE);
  else if (mFlags.GetState() == EUIWIDGETSTATE_IDLE)
    mFlags.SetState(EUIWIDGETSTATE_ARRIVED);
  else if (mFlags.GetState() == EUIWIDGETSTATE_ARRIVED)
    mFlags.SetState(EUIWIDGETSTATE_ENTERED);
  PopUIMatrix();
  return EUI_NOT_HANDLED;
}

void CUIWidget::BindWidgetRasterState(GfxTarget* target) {
  SRasterState state;
  state.SetBlending(EBLENDING_ALPHA);
  state.SetShadeModel(ESHADEMODEL_SMOOTH);
  target->BindRasterState(state);
}

void CUIWidget::DrawFrame(GfxTarget* target, const TVector4<float>& lowerEdges) {
  BindWidgetRasterState(target);
  // Local coordinates are enough for the box, because DrawStyledBox adds the model translation
  // itself.
  NUI::DrawStyledBox(target, 0, 0, miW, miH,
                     mFlags.GetState() != EUIWIDGETSTATE_IDLE ? NUI::EBOXSTYLE_HIGHLIGHT_GRADIENT
                                                              : NUI::EBOXSTYLE_GREY_GRADIENT);
  // Queued lines are drawn at the flush, whatever the model matrix is then:
  // the outline takes the model translation now, as the styled box does.
  const TVector3<float> move = target->RefMMatrix().GetTranslation();
  const short x0 = short(move.x), y0 = short(move.y);
  const short x1 = short(x0 + miW), y1 = short(y0 + miH);
  const TVector4<float>& grey = TVector4<float>::MediumGrey();
  target->ImmDrawLine(x0, y0, x1, y0, grey);
  target->ImmDrawLine(x1, y0, x1, y1, grey);
  target->ImmDrawLine(x1, y1, x0, y1, lowerEdges);
  target->ImmDrawLine(x0, y1, x0, y0, lowerEdges);
}

void CUIWidget::draw(GfxTarget* target) {
  if (mFlags.IsSizeDirty())
    resize();
  SetUIMatrixTarget(target);
  PushUIMatrix();
  GfxEnv::GetRef()->SetColor(TVector4<float>::MediumGrey());
  DrawFrame(target, TVector4<float>::MediumGrey());
  PopUIMatrix();
}

CUIGroup::CUIGroup(const std::string& name, int x, int y, int w, int h)
    : CUIWidget(name, x, y, w, h) {}

CUIGroup::~CUIGroup() = default;

// The level is read from this group at the time of the call and is not passed on to the widget's
// own children.
void CUIGroup::AddWidget(CUIWidget* widget) {
  mChildren.push_back(widget);
  widget->mpParent = this;
  widget->miLevel = miLevel + 1;
}

// Places the children in the same coordinates as the group itself, each axis by its own resize
// type. A centred child 40 wide in a group at x 100 and 200 wide lands at 100 + 100 - 20 = 180.
// The keep types leave position and size on that axis alone.
void CUIGroup::resize() {
  const int px = miX, py = miY, pw = miW, ph = miH;
  for (size_t i = 0; i < mChildren.size(); ++i) {
    CUIWidget* child = mChildren[i];
    int x = child->miX, y = child->miY, w = child->miW, h = child->miH;
    switch (child->mFlags.GetResizeXW()) {
    case EUIRESIZE_FILL: x = px, w = pw; break;
    case EUIRESIZE_LEFT: x = px; break;
    case EUIRESIZE_RIGHT: x = px + pw - w; break;
    case EUIRESIZE_CENTER: x = px + pw / 2 - w / 2; break;
    case EUIRESIZE_KEEP:
    case EUIRESIZE_KEEP2: break;
    default: VIX_ASSERT(false);
    }
    switch (child->mFlags.GetResizeYH()) {
    case EUIRESIZE_FILL: y = py, h = ph; break;
    case EUIRESIZE_TOP: y = py; break;
    case EUIRESIZE_BOTTOM: y = py + ph - h; break;
    case EUIRESIZE_CENTER: y = py + ph / 2 - h / 2; break;
    case EUIRESIZE_KEEP:
    case EUIRESIZE_KEEP2: break;
    default: VIX_ASSERT(false);
    }
    // SetSize marks the child dirty, so a child group lays out its own children at its next draw,
    // one level at a time.
    child->SetSize(x, y, w, h);
  }
  mFlags.SetSizeDirty(false);
}

void CUIGroup::draw(GfxTarget* target) {
  if (mFlags.IsSizeDirty())
    resize();
  target->BindMaterial(GfxEnv::GetDefaultUIMaterial());
  DrawAllChildren(target);
}

void CUIGroup::DrawAllChildren(GfxTarget* target) {
  for (size_t i = 0; i < mChildren.size(); ++i) {
    SetUIMatrixTarget(target);
    mChildren[i]->draw(target);
  }
}

// Takes the target from GetUIMatrixTarget, not from an argument, so drawing code sets it first.
// The level is counted even without a target, and PopUITranslation mirrors that. Pushes and pops
// must pair up with the target unchanged in between, or the matrix stack and the counter drift
// apart.
void CUIWidget::PushUITranslation(float x, float y) {
  ++giUIMatrixLevel;
  GfxTarget* target = GetUIMatrixTarget();
  if (target == nullptr)
    return;
  TMatrix4<float> translation;
  translation.SetTranslation(x, y, 0.0f);
  // Builds on the current model matrix, so nested offsets add up: translations of 100 and 20 give
  // 120.
  target->PushMMatrix(translation * target->RefMMatrix());
}

void CUIWidget::PopUITranslation() {
  --giUIMatrixLevel;
  GfxTarget* target = GetUIMatrixTarget();
  if (target != nullptr)
    target->PopMMatrix();
}

// The origin is subtracted from the position, so a group at x 100 with mfOriginX 30 shifts what is
// drawn under it by 70.
void CUIGroup::PushUIMatrix() { PushUITranslation(float(miX) - mfOriginX, float(miY) - mfOriginY); }

void CUIGroup::PopUIMatrix() { PopUITranslation(); }

void CUIGroup::Exit() {
  for (size_t i = 0; i < mChildren.size(); ++i)
    mChildren[i]->Exit();
}

// Deletes the owned children and keeps the others in their order, after asking each of those to
// clear its own. The constructor sets the owned bit, so a child whose lifetime is managed
// elsewhere must have it cleared before this call.
void CUIGroup::ClearWidgets() {
  vector<CUIWidget*> kept;
  for (size_t i = 0; i < mChildren.size(); ++i) {
    CUIWidget* child = mChildren[i];
    if (child->mFlags.IsOwned()) {
      delete child;
    } else {
      child->ClearWidgets();
      kept.push_back(child);
    }
  }
  mChildren.clear();
  const int inumchildren = GetNumChildren();
  VIX_ASSERT(inumchildren==0);
  // The kept children go straight back into the list instead of through AddWidget: their parent
  // and level are already set, and the checks of an overriding AddWidget do not run again.
  for (size_t i = 0; i < kept.size(); ++i)
    mChildren.push_back(kept[i]);
}

CUIViewport::CUIViewport(const std::string& name, int x, int y, int w, int h,
                         const TVector3<float>& clearcolor, float depth)
    : CUIGroup(name, x, y, w, h), mClearColor(clearcolor), mfClearDepth(depth) {}

// Unlike the base setters, the four viewport setters do not call KeepPreviousRect.
void CUIViewport::SetX(int x) {
  miX = int16_t(x);
  mFlags.SetSizeDirty();
}

void CUIViewport::SetY(int y) {
  miY = int16_t(y);
  mFlags.SetSizeDirty();
}

void CUIViewport::SetW(int w) {
  miW = int16_t(w);
  mFlags.SetSizeDirty();
}

void CUIViewport::SetH(int h) {
  miH = int16_t(h);
  mFlags.SetSizeDirty();
}

void CUIViewport::Attach() {
  VIX_ASSERT(mpTarget);
  mpTarget->SetViewportFromWidget(this);
}

void CUIViewport::Clear() {
  VIX_ASSERT(mpTarget);
  mpTarget->ClearViewport(this);
}

void CUIViewport::draw(GfxTarget* target) {
  if (mFlags.IsSizeDirty())
    resize();
  GfxEnv::SetUIColorMode(EUICOLOR_MODVTX);
  NUI::DrawStyledBox(target, miX, miY, miX + miW, miY + miH, NUI::EBOXSTYLE_FILLED_MEDIUM);
  // The flushes keep the layers in order: the box first, then the two diagonals, then the children
  // on top.
  target->ImmQueFlush();
  target->ImmDrawLine(miX, miY, miX + miW, miY + miH);
  target->ImmDrawLine(miX + miW, miY, miX, miY + miH);
  target->ImmQueFlush();
  DrawAllChildren(target);
  target->ImmQueFlush();
}

namespace {

// The point (x, y, z, 1) through m, divided by its w unless w is within
// 0.005 of 1.
TVector3<float> UIProjectPoint(const TVector3<float>& point, const TMatrix4<float>& m) {
  const TVector4<float> r = TVector4<float>(point.x, point.y, point.z, 1.0f).Transform(m);
  const float w = r.w;
  if (w - 1.0f < -0.005f || w - 1.0f > 0.005f)
    return TVector3<float>(r.x / w, r.y / w, r.z / w);
  return TVector3<float>(r.x, r.y, r.z);
}

} // namespace

void CUIWidget::Project(TVector3<float>& out, const TVector3<float>& point,
                        const TMatrix4<float>& proj, const TMatrix4<float>& view,
                        const TMatrix4<float>& world) const {
  const TVector3<float> p = UIProjectPoint(point, world * view * proj);
  // After the divide, x runs from -1 to 1 across the widget and y runs upwards, hence the flipped
  // sign for y. In a widget at x 100 and 200 wide, p.x 0.5 becomes 1.5 * 0.5 * 200 + 100 = 250.
  // Depth passes through unscaled.
  out.x = (p.x + 1.0f) * 0.5f * float(miW) + float(miX);
  out.y = (1.0f - p.y) * 0.5f * float(miH) + float(miY);
  out.z = p.z;
}

void CUIWidget::UnProject(TVector3<float>& out, const TVector3<float>& point,
                          const TMatrix4<float>& proj, const TMatrix4<float>& view,
                          const TMatrix4<float>& world) const {
  TMatrix4<float> inverse;
  inverse.GEMSInverse(world * view * proj);
  // Reverses the mapping of Project: x 250 in a widget at 100 and 200 wide gives 150 / 200 * 2 - 1
  // = 0.5. Width and height divide here, so neither may be zero, and the combined matrix must be
  // invertible.
  const TVector3<float> ndc((point.x - float(miX)) / float(miW) * 2.0f - 1.0f,
                            -((point.y - float(miY)) / float(miH) * 2.0f - 1.0f), point.z);
  out = UIProjectPoint(ndc, inverse);
}

} // namespace vix::lev2
