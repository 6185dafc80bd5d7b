// The scene camera of an entity (family "frustum"). The world entity's camera
// sorts, each frame, the component instances of the entities it sees into
// per-family lists and keeps the audio components of far entities; the game
// scene updates the families "light", "animate" and "attach" and the far
// audio list from them. The lists belong to one frame: they are replaced by
// each update and forgotten with ClearFrameLists.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/string_pool.h"
#include "vix/math/vector.h"

#include <map>

namespace vix::ent {
class Drawable;
}

namespace tolv::ent {

class CameraComponentData : public vix::rtti::RTTI<CameraComponentData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class CameraComponentInst
    : public vix::rtti::RTTI<CameraComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using ComponentList = vix::ent::SceneInst::ComponentList;
  // Family name to the component instances of the visible entities.
  using FamilyLists = std::map<vix::PoolString, ComponentList>;
  using DrawableList = vix::vector<vix::ent::Drawable*>;

  CameraComponentInst(const CameraComponentData* data, vix::ent::Entity* entity);

  // Null outside a frame.
  FamilyLists* GetFamilyLists() const { return mpFamilyLists; }
  DrawableList* GetVisibleDrawables() const { return mpVisibleDrawables; }
  ComponentList* GetFarAudioComponents() const { return mpFarAudioComponents; }
  // Forgets the frame's lists; frees nothing.
  void ClearFrameLists();

  const CameraComponentData* data;
  vix::TVector3<float> mEye;
  vix::TVector3<float> mTarget;
  vix::TVector3<float> mUp;
  FamilyLists* mpFamilyLists = nullptr;
  DrawableList* mpVisibleDrawables = nullptr;
  ComponentList* mpFarAudioComponents = nullptr;
};

} // namespace tolv::ent
