// The camera component pair.
#include "common/components/camera/CameraComponent.h"

#include "common/archetypes/PropArchetype.h"
#include "common/components/collide/DynamicCollision.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/modelcomponent.h"
#include "vix/kernel/prefetch.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/math/intersect.h"
#include "vix/math/transform.h"
#include "vix/mem/memmanager.h"
#include "vix/reflect/ObjectFunctor.h"

#include <new>

namespace tolv::ent {

namespace {

// A new container in frame-temporary memory.
template <typename T> T* NewFrameTemp() { return ::new (AllocateFrameTemp(sizeof(T), alignof(T))) T(); }

// The family names the classification looks for, interned once into the
// program's own pool: a name first interned in a level's pool would go with
// the level.
struct CompanionFamilies {
  vix::PoolString mAudio;
  vix::PoolString mDrawable;
  vix::PoolString mAttach;
};

const CompanionFamilies& Families() {
  static const CompanionFamilies sFamilies = {vix::AddProgramPooledLiteral("audio"),
                                              vix::AddProgramPooledLiteral("drawable"),
                                              vix::AddProgramPooledLiteral("attach")};
  return sFamilies;
}

} // namespace

void* AllocateFrameTemp(size_t size, size_t alignment) {
  // The frame zone aligns to at least 16 bytes.
  const int32_t align = int32_t(alignment < 16 ? 16 : alignment);
  // Zero bytes still get a block: the memory manager refuses an empty one.
  return vix::GetCurrentMemoryManager()->AllocateFrameTempZeroed(size == 0 ? 1 : size, align, __FILE__,
                                                                 __LINE__);
}

void CameraComponentData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "frustum"); }

vix::ent::ComponentInst* CameraComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new CameraComponentInst(this, entity);
}

void CameraComponentInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& description = GetClassStatic()->Description();
  description.AddFunctor("GetEye", MakeObjectFunctor(&CameraComponentInst::GetEye));
  description.AddFunctor("SetEye", MakeObjectFunctor(&CameraComponentInst::SetEye));
  description.AddFunctor("GetLookat", MakeObjectFunctor(&CameraComponentInst::GetLookat));
  description.AddFunctor("SetLookat", MakeObjectFunctor(&CameraComponentInst::SetLookat));
  description.AddFunctor("SetUpVector", MakeObjectFunctor(&CameraComponentInst::SetUpVector));
  description.AddFunctor("GetUpVector", MakeObjectFunctor(&CameraComponentInst::GetUpVector));
}

CameraComponentInst::CameraComponentInst(const CameraComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), data(data), mEye(0.0f, 500.0f, 500.0f), mTarget(0.0f, 0.0f, 0.0f),
      mUp(0.0f, 1.0f, 0.0f) {}

void CameraComponentInst::DoUpdate(vix::ent::SceneInst* scene) {
  mCameraData.SetView(mEye, mTarget, mUp, kNear, kFar, kFovY);
  mCameraData.CalcMatrices();
  scene->SetNamedObject(vix::AddPooledLiteral("game"), &mCameraData);

  mpFamilyLists = NewFrameTemp<FamilyLists>();
  mpVisibleDrawables = NewFrameTemp<DrawableList>();
  mpFarAudioComponents = NewFrameTemp<ComponentList>();
  mpCollisionRecords = NewFrameTemp<CollisionRecordList>();
  mpPropCollisionRecords = NewFrameTemp<CollisionRecordList>();

  // Each list is made once at the size it may reach: a list that grew by
  // doubling would leave every outgrown copy in the frame's memory.
  const vix::vector<vix::ent::Entity*>& active = ActiveEntities(*scene);
  mpVisibleDrawables->reserve(active.size());
  mpFarAudioComponents->reserve(scene->GetFamilyComponents(Families().mAudio).size());
  FamilyCache cache;
  cache.mpScene = scene;
  // The entities, their tables and transforms lie apart from one another:
  // each entity is fetched sixteen places ahead, what it points to (its whole
  // component table and its transform) eight places ahead.
  const size_t count = active.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 16 < count)
      vix::PrefetchObject(active[i + 16]);
    if (i + 8 < count) {
      const vix::ent::Entity* entity = active[i + 8];
      const auto& components = entity->GetComponents().GetComponentsConst();
      if (!components.empty())
        vix::PrefetchBytes(&*components.begin(), components.size() * sizeof(*components.begin()), 4);
      vix::PrefetchBytes(entity->GetDagNode().GetTransformNode().GetTransform(), 128);
    }
    ClassifyEntity(active[i], cache);
  }
}

const vix::vector<vix::ent::Entity*>& CameraComponentInst::ActiveEntities(const vix::ent::SceneInst& scene) {
  if (&scene != mpActiveScene || scene.GetActivationStamp() != muActiveStamp) {
    const auto& list = scene.GetActiveEntities();
    mActive.clear();
    mActive.reserve(list.size());
    for (vix::ent::Entity* entity : list)
      mActive.push_back(entity);
    mpActiveScene = &scene;
    muActiveStamp = scene.GetActivationStamp();
  }
  return mActive;
}

CameraComponentInst::ComponentList& CameraComponentInst::FamilyList(const vix::PoolString& family,
                                                                    FamilyCache& cache) {
  const char* key = family.c_str();
  for (int i = 0; i < FamilyCache::kSlots; ++i)
    if (cache.mLists[i] != nullptr && cache.mKeys[i] == key)
      return *cache.mLists[i];
  ComponentList& list = (*mpFamilyLists)[family];
  if (cache.mpScene != nullptr && list.empty())
    list.reserve(cache.mpScene->GetFamilyComponents(family).size());
  cache.mKeys[cache.miNext] = key;
  cache.mLists[cache.miNext] = &list;
  cache.miNext = (cache.miNext + 1) % FamilyCache::kSlots;
  return list;
}

bool CameraComponentInst::IsFarFromEye(const vix::TVector3<float>& position, float distance) const {
  const vix::TVector3<float> d = position - mEye;
  return d.x * d.x + d.y * d.y + d.z * d.z > distance * distance;
}

bool CameraComponentInst::IsVisible(const vix::ent::Entity* entity, const vix::TMatrix4<float>& world) const {
  return IsModelVisible(entity->GetTypedComponent<vix::ent::ModelComponentInst>(), world);
}

bool CameraComponentInst::IsModelVisible(const vix::ent::ModelComponentInst* model,
                                         const vix::TMatrix4<float>& world) const {
  if (model == nullptr)
    return true;
  const vix::ent::ModelComponentData* data = model->GetModelData();
  if (data->IsAlwaysVisible())
    return true;
  // The component has a model instance exactly when its data names a model;
  // the shared data is read rather than each entity's instance.
  const vix::lev2::XgmModel* xgm = data->GetModel();
  if (xgm == nullptr)
    return true;
  const vix::TVector3<float> centre = world.GetTranslation() + xgm->GetBoundingCenter().Transform3x3(world);
  return vix::FrustumContainsSphere(mCameraData.GetFrustum(), vix::Sphere(centre, xgm->GetBoundingRadius()));
}

void CameraComponentInst::ClassifyEntity(vix::ent::Entity* entity) {
  FamilyCache cache;
  ClassifyEntity(entity, cache);
}

void CameraComponentInst::ClassifyEntity(vix::ent::Entity* entity, FamilyCache& cache) {
  vix::TMatrix4<float> world;
  entity->GetDagNode().GetTransformNode().GetMatrix(world);

  // The table is keyed by family: one walk gathers the far audio components
  // and finds both companions, by exact class as GetTypedComponent does (the
  // last one of the class), without touching the other components.
  const CompanionFamilies& families = Families();
  const char* const kAudio = families.mAudio.c_str();
  const char* const kDrawable = families.mDrawable.c_str();
  const char* const kAttach = families.mAttach.c_str();
  const vix::rtti::Class* modelClass = vix::ent::ModelComponentInst::GetClassStatic();
  const vix::rtti::Class* collisionClass = DynamicCollisionInst::GetClassStatic();
  const auto& components = entity->GetComponents().GetComponents();
  const bool far = IsFarFromEye(world.GetTranslation(), kFarAudioDistance);
  const vix::ent::ModelComponentInst* model = nullptr;
  const DynamicCollisionInst* collision = nullptr;
  for (const auto& item : components) {
    const char* family = item.first.c_str();
    if (family == kAudio) {
      if (far)
        mpFarAudioComponents->push_back(item.second);
    } else if (family == kDrawable) {
      if (item.second->GetClass() == modelClass)
        model = static_cast<const vix::ent::ModelComponentInst*>(item.second);
    } else if (family == kAttach) {
      if (item.second->GetClass() == collisionClass)
        collision = static_cast<const DynamicCollisionInst*>(item.second);
    }
  }
  if (!IsModelVisible(model, world))
    return;

  for (const auto& item : components)
    FamilyList(item.first, cache).push_back(item.second);
  for (vix::ent::Drawable* drawable : entity->GetDrawables())
    mpVisibleDrawables->push_back(drawable);

  if (collision == nullptr || !collision->IsEnabled())
    return;
  CollisionRecordList* records =
      IsPropArchetype(entity->GetArchetype()) ? mpPropCollisionRecords : mpCollisionRecords;
  for (const auto& item : collision->GetEntries())
    if (item.second->enabled)
      records->push_back(CameraCollisionRecord{entity, item.first, item.second->primitive});
}

void CameraComponentInst::ClearFrameLists() {
  mpFamilyLists = nullptr;
  mpVisibleDrawables = nullptr;
  mpFarAudioComponents = nullptr;
  mpCollisionRecords = nullptr;
  mpPropCollisionRecords = nullptr;
}

void CameraComponentInst::ClearSceneFrameLists(vix::ent::SceneInst& scene) {
  for (const auto& item : scene.GetEntities())
    if (auto* camera = item.second->GetTypedComponent<CameraComponentInst>())
      camera->ClearFrameLists();
  for (vix::ent::Entity* entity : scene.GetActiveEntities())
    if (auto* camera = entity->GetTypedComponent<CameraComponentInst>())
      camera->ClearFrameLists();
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CameraComponentData, "CameraComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::CameraComponentInst, "CameraComponentInst");
