// The lighting component pair and the lighting manager component pair.
#include "common/components/lighting/Lighting.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightdata.h"
#include "vix/math/transform.h"
#include "vix/reflect/ObjectPropertyObject.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/OwnedObjectPropertyType.h"

namespace tolv::ent {

namespace {

// The light of the description's class, tested head, directional, point,
// spot; null for none of them.
vix::lev2::Light* MakeLight(vix::lev2::LightData* data, vix::TMatrix4<float>* placement) {
  using namespace vix::lev2;
  if (data == nullptr)
    return nullptr;
  if (auto* head = static_cast<HeadLightData*>(const_cast<vix::rtti::ICastable*>(HeadLightData::GetClassStatic()->Cast(data))))
    return new HeadLight(placement, head);
  if (auto* directional = static_cast<DirectionalLightData*>(const_cast<vix::rtti::ICastable*>(DirectionalLightData::GetClassStatic()->Cast(data))))
    return new DirectionalLight(placement, directional);
  if (auto* point = static_cast<PointLightData*>(const_cast<vix::rtti::ICastable*>(PointLightData::GetClassStatic()->Cast(data))))
    return new PointLight(placement, point);
  if (auto* spot = static_cast<SpotLightData*>(const_cast<vix::rtti::ICastable*>(SpotLightData::GetClassStatic()->Cast(data)))) {
    // A spot light lights what lies in its own volume, and is in view when
    // that volume is: left unset, the volume is a point at the world's origin
    // that takes in every model while the origin is in view and nothing once
    // it is not. It looks from its placement along the placement's z axis
    // (the way the model shader's lights shine), the y axis up. Without a
    // range or a width it gives no light in the shader, and has no volume.
    auto* light = new SpotLight(placement, spot);
    if (spot->GetRange() > 0.0f && spot->GetFovy() > 0.0f && spot->GetFovy() < 180.0f) {
      const vix::TVector3<float> eye = placement->GetTranslation();
      light->SetFrustum(eye, eye + placement->GetZNormal(), placement->GetYNormal(), 0.0f);
    }
    return light;
  }
  return nullptr;
}

} // namespace

void LightingComponentData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "lighting");
  auto& description = GetClassStatic()->Description();
  description.AddProperty("LightData", new vix::reflect::OwnedObjectPropertyType<vix::lev2::LightData>(
                                           &LightingComponentData::mpLightData));
  description.AnnotateProperty("LightData", "editor.factorylistbase", "LightData");
}

LightingComponentData::~LightingComponentData() { delete mpLightData; }

void LightingComponentData::SetLightData(vix::lev2::LightData* data) {
  if (data != mpLightData)
    delete mpLightData;
  mpLightData = data;
}

vix::ent::ComponentInst* LightingComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new LightingComponentInst(this, entity);
}

LightingComponentInst::LightingComponentInst(const LightingComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity) {
  const vix::ent::EntData* description = entity->GetEntData();
  if (description == nullptr)
    return;
  const vix::ITransform3D* transform = description->GetDagNode().GetTransformNode().GetTransform();
  if (transform == nullptr)
    return;
  // The light reads the placement of the scene description, which outlives
  // the entity; it never writes it.
  auto* placement = const_cast<vix::TMatrix4<float>*>(&transform->GetMatrix());
  mpLight = MakeLight(data->GetLightData(), placement);
}

LightingComponentInst::~LightingComponentInst() { delete mpLight; }

///////////////////////////////////////////////////////////////////////////////

void LightingManagerComponentData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "light");
  GetClassStatic()->Description().AddProperty(
      "Manager", new vix::reflect::AccessorObjectPropertyObject(&LightingManagerComponentData::AccessManager));
}

vix::ent::ComponentInst* LightingManagerComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new LightingManagerComponentInst(this, entity);
}

LightingManagerComponentInst::LightingManagerComponentInst(const LightingManagerComponentData* data,
                                                           vix::ent::Entity* entity)
    : RTTIType(data, entity), mLightManager(&data->GetManagerData()) {
  if (vix::ent::SceneInst* scene = entity->GetSceneInst())
    scene->LightManager = &mLightManager;
}

LightingManagerComponentInst::~LightingManagerComponentInst() {
  vix::ent::Entity* entity = GetEntity();
  vix::ent::SceneInst* scene = entity != nullptr ? entity->GetSceneInst() : nullptr;
  if (scene != nullptr && scene->LightManager == &mLightManager)
    scene->LightManager = nullptr;
}

void LightingManagerComponentInst::DoUpdate(vix::ent::SceneInst* scene) {
  const auto* camera = static_cast<const vix::lev2::CameraData*>(scene->FindNamedObject(vix::AddPooledLiteral("game")));
  if (camera == nullptr)
    return;
  mLightManager.GatherLights(camera->GetFrustum());
}

bool LightingManagerComponentInst::AddLight(vix::lev2::Light* light, const vix::ent::Entity* owner) {
  if (light == nullptr)
    return false;
  vix::lev2::LightContainer& container = mLightManager.GetLightContainer();
  if (container.GetNumLights() >= vix::lev2::LightContainer::kMaxLights) {
    const vix::PoolString name = owner != nullptr ? owner->GetName() : vix::PoolString();
    vixprintf("WARNING: light of entity \"%s\" not added: the scene's light manager holds %d lights\n",
              name.IsSet() ? name.c_str() : "", vix::lev2::LightContainer::kMaxLights);
    return false;
  }
  container.AddLight(light);
  return true;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::LightingComponentData, "LightingComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::LightingComponentInst, "LightingComponentInst");
VIX_RTTI_IMPLEMENT(tolv::ent::LightingManagerComponentData, "LightingManagerComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::LightingManagerComponentInst, "LightingManagerComponentInst");
