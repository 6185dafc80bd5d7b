// How big an entity's model is drawn by a camera: the model's bounding box,
// each of its eight corners placed in the world and carried through the
// camera's view and projection onto the view's -1..1 square. Pixels are the
// square's share of a screen's width or height. Also which entities a
// character picks up by touching them.
#pragma once

#include "common/components/control/ScriptControllable.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace gametest {

// The point in the view's -1..1 square (x to the right, y up); infinity
// behind the eye.
inline vix::TVector2<float> OnScreen(const vix::lev2::CameraData& camera, const vix::TVector3<float>& point) {
  vix::TVector4<float> clip = vix::TVector4<float>(point.x, point.y, point.z, 1.0f).Transform(camera.GetVPMatrix());
  if (clip.w <= 0.0f)
    return {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  return {clip.x / clip.w, clip.y / clip.w};
}

// The model drawable the entity draws first; null without one.
inline const vix::ent::ModelDrawable* ModelDrawableOf(const vix::ent::Entity* entity) {
  if (entity != nullptr)
    for (vix::ent::Drawable* drawable : entity->GetDrawables())
      if (const auto* model = dynamic_cast<const vix::ent::ModelDrawable*>(drawable);
          model != nullptr && model->GetModelInst() != nullptr)
        return model;
  return nullptr;
}

// The model the entity draws (its first); null without one.
inline const vix::lev2::XgmModel* ModelOf(const vix::ent::Entity* entity) {
  const vix::ent::ModelDrawable* drawable = ModelDrawableOf(entity);
  return drawable != nullptr ? drawable->GetModelInst()->GetXgmModel() : nullptr;
}

// A drawn box in the view's square.
struct DrawnBox {
  float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  bool inside = true;  // every corner in front of the eye and within the square
  bool ahead = true;   // every corner in front of the eye
  float Width(float screenWidth) const { return (x1 - x0) * screenWidth / 2.0f; }
  float Height(float screenHeight) const { return (y1 - y0) * screenHeight / 2.0f; }
  // Some of it within the square, all of it in front of the eye.
  bool Overlaps() const { return ahead && x1 >= -1.0f && x0 <= 1.0f && y1 >= -1.0f && y0 <= 1.0f; }
};

// The model's box, its corners placed in the world by `toWorld` (a model
// point to a world point).
template <typename ToWorld>
DrawnBox BoxOnScreen(const vix::lev2::CameraData& camera, const vix::lev2::XgmModel& model, ToWorld toWorld) {
  using Vec3 = vix::TVector3<float>;
  const Vec3 c = model.GetBoundingCenter(), s = model.GetBoundingAA_XYZ();
  DrawnBox box;
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f})
      for (float sz : {-0.5f, 0.5f}) {
        const vix::TVector2<float> p = OnScreen(camera, toWorld(Vec3(c.x + sx * s.x, c.y + sy * s.y, c.z + sz * s.z)));
        box.ahead = box.ahead && std::isfinite(p.x);
        box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
        box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
        box.inside = box.inside && std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 1.0f;
      }
  return box;
}

// The model's box stood at `at`, turned by `heading` degrees about the up
// axis (as a placed entity is turned).
inline DrawnBox BoxOnScreen(const vix::lev2::CameraData& camera, const vix::lev2::XgmModel& model,
                            const vix::TVector3<float>& at, float heading) {
  const float t = heading * 3.14159265f / 180.0f;
  const float c = std::cos(t), s = std::sin(t);
  return BoxOnScreen(camera, model, [&](const vix::TVector3<float>& p) {
    return at + vix::TVector3<float>(p.x * c + p.z * s, p.y, -p.x * s + p.z * c);
  });
}

// The entity's model box where the entity draws it now (its draw
// transform, turn and scale included); `inside` false without a model.
inline DrawnBox BoxOnScreen(const vix::lev2::CameraData& camera, const vix::ent::Entity* entity) {
  const vix::ent::ModelDrawable* drawable = ModelDrawableOf(entity);
  const vix::TransformNode* node = drawable != nullptr ? drawable->GetDrawTransform() : nullptr;
  if (node == nullptr) {
    DrawnBox none;
    none.inside = none.ahead = false;
    return none;
  }
  vix::TMatrix4<float> world;
  node->GetMatrix(world);
  return BoxOnScreen(camera, *drawable->GetModelInst()->GetXgmModel(),
                     [&](const vix::TVector3<float>& p) { return vix::TVector3<float>(p.Transform(world)); });
}

// Whether a character's touch runs one of the pick-up scripts on the
// entity.
inline bool IsPickUp(const vix::ent::Entity* entity) {
  const auto* scripts = entity->GetTypedComponent<tolv::ent::ScriptControllableInst>();
  if (scripts == nullptr)
    return false;
  for (const auto& group : scripts->GetGroups())
    if (group.first == vix::AddPooledString("player_collide") && group.second.c_str() != nullptr &&
        std::strstr(group.second.c_str(), "pickup") != nullptr)
      return true;
  return false;
}

} // namespace gametest
