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
  TakeRecords(*scene);
  mpVisibleDrawables->reserve(mRecords.size());
  mpFarAudioComponents->reserve(scene->GetFamilyComponents(Families().mAudio).size());
  auto** lists = static_cast<ComponentList**>(
      AllocateFrameTemp(mFamilies.size() * sizeof(ComponentList*), alignof(ComponentList*)));
  // The records lie in one array; what each points to is fetched ahead in
  // stages, each stage reading only what an earlier one fetched: sixteen
  // places ahead the entity's drawables' list, its node, its transform's
  // matrix, its collision component's table and its stretch of the
  // components and family indices; eight places ahead the
  // drawables' array and the table's entries; four places ahead the entries
  // themselves (their switches).
  const size_t count = mRecords.size();
  const EntityRecord* records = mRecords.data();
  for (size_t i = 0; i < count; ++i) {
    if (i + 16 < count) {
      const EntityRecord& ahead = records[i + 16];
      vix::PrefetchBytes(&ahead.mpEntity->GetDrawables(), sizeof(vix::vector<vix::ent::Drawable*>));
      vix::PrefetchBytes(ahead.mpNode, sizeof(vix::TransformNode));
      vix::PrefetchBytes(ahead.mpTransform, sizeof(void*) + sizeof(vix::TMatrix4<float>));
      if (ahead.mpCollision != nullptr)
        vix::PrefetchBytes(&ahead.mpCollision->GetEntries(), sizeof(DynamicCollisionInst::EntryTable), 2);
      vix::PrefetchBytes(mComponents.data() + ahead.muFirst, ahead.muCount * sizeof(mComponents[0]), 2);
      vix::PrefetchBytes(mFamilyIndex.data() + ahead.muFirst, ahead.muCount * sizeof(mFamilyIndex[0]), 1);
    }
    if (i + 8 < count) {
      const EntityRecord& ahead = records[i + 8];
      const auto& drawables = ahead.mpEntity->GetDrawables();
      if (!drawables.empty())
        vix::PrefetchBytes(&drawables[0], drawables.size() * sizeof(drawables[0]), 2);
      if (ahead.mpCollision != nullptr) {
        const auto& entries = ahead.mpCollision->GetEntries();
        if (entries.size() != 0)
          vix::PrefetchBytes(&*entries.begin(), entries.size() * sizeof(*entries.begin()), 2);
      }
    }
    if (i + 4 < count && records[i + 4].mpCollision != nullptr) {
      size_t fetched = 0;
      for (const auto& item : records[i + 4].mpCollision->GetEntries()) {
        if (fetched++ == 4)
          break;
        vix::PrefetchObject(item.second);
      }
    }
    ClassifyEntity(records[i], lists, *scene);
  }
}

uint32_t CameraComponentInst::FamilyIndex(const vix::PoolString& family) {
  for (size_t i = 0; i < mFamilies.size(); ++i)
    if (mFamilies[i].c_str() == family.c_str())
      return uint32_t(i);
  mFamilies.push_back(family);
  return uint32_t(mFamilies.size() - 1);
}

void CameraComponentInst::TakeRecords(const vix::ent::SceneInst& scene) {
  if (&scene == mpActiveScene && scene.GetActivationStamp() == muActiveStamp)
    return;
  const CompanionFamilies& families = Families();
  const char* const kAudio = families.mAudio.c_str();
  const char* const kDrawable = families.mDrawable.c_str();
  const char* const kAttach = families.mAttach.c_str();
  const vix::rtti::Class* modelClass = vix::ent::ModelComponentInst::GetClassStatic();
  const vix::rtti::Class* collisionClass = DynamicCollisionInst::GetClassStatic();
  mRecords.clear();
  mComponents.clear();
  mFamilyIndex.clear();
  mFamilies.clear();
  const auto& active = scene.GetActiveEntities();
  mRecords.reserve(active.size());
  for (vix::ent::Entity* entity : active) {
    const vix::TransformNode& node = entity->GetDagNode().GetTransformNode();
    EntityRecord record{entity, &node, node.GetTransform(), nullptr, nullptr, uint32_t(mComponents.size()), 0,
                        IsPropArchetype(entity->GetArchetype()), false};
    for (const auto& item : entity->GetComponents().GetComponents()) {
      const char* family = item.first.c_str();
      if (family == kAudio) {
        record.mbAudio = true;
      } else if (family == kDrawable) {
        if (item.second->GetClass() == modelClass)
          record.mpModel = static_cast<const vix::ent::ModelComponentInst*>(item.second)->GetModelData();
      } else if (family == kAttach) {
        if (item.second->GetClass() == collisionClass)
          record.mpCollision = static_cast<const DynamicCollisionInst*>(item.second);
      }
      mComponents.push_back(item.second);
      mFamilyIndex.push_back(uint16_t(FamilyIndex(item.first)));
      ++record.muCount;
    }
    mRecords.push_back(record);
  }
  mpActiveScene = &scene;
  muActiveStamp = scene.GetActivationStamp();
}

CameraComponentInst::ComponentList& CameraComponentInst::FamilyList(uint32_t family, ComponentList** lists,
                                                                    const vix::ent::SceneInst& scene) {
  if (lists[family] == nullptr) {
    ComponentList& list = (*mpFamilyLists)[mFamilies[family]];
    if (list.empty())
      list.reserve(scene.GetFamilyComponents(mFamilies[family]).size());
    lists[family] = &list;
  }
  return *lists[family];
}

bool CameraComponentInst::IsFarFromEye(const vix::TVector3<float>& position, float distance) const {
  const vix::TVector3<float> d = position - mEye;
  return d.x * d.x + d.y * d.y + d.z * d.z > distance * distance;
}

bool CameraComponentInst::IsVisible(const vix::ent::Entity* entity, const vix::TMatrix4<float>& world) const {
  const auto* model = entity->GetTypedComponent<vix::ent::ModelComponentInst>();
  return IsModelVisible(model != nullptr ? model->GetModelData() : nullptr, world);
}

bool CameraComponentInst::IsModelVisible(const vix::ent::ModelComponentData* data,
                                         const vix::TMatrix4<float>& world) const {
  if (data == nullptr || data->IsAlwaysVisible())
    return true;
  // The component has a model instance exactly when its data names a model;
  // the shared data is read rather than each entity's instance.
  const vix::lev2::XgmModel* xgm = data->GetModel();
  if (xgm == nullptr)
    return true;
  const vix::TVector3<float> centre = world.GetTranslation() + xgm->GetBoundingCenter().Transform3x3(world);
  return vix::FrustumContainsSphere(mCameraData.GetFrustum(), vix::Sphere(centre, xgm->GetBoundingRadius()));
}

void CameraComponentInst::ClassifyEntity(const EntityRecord& record, ComponentList** lists,
                                         const vix::ent::SceneInst& scene) {
  vix::TMatrix4<float> chained;
  const vix::TMatrix4<float>* world = &chained;
  if (record.mpNode->GetParent() == nullptr)
    world = &record.mpTransform->GetMatrix();
  else
    record.mpNode->GetMatrix(chained);

  vix::ent::ComponentInst* const* components = mComponents.data() + record.muFirst;
  const uint16_t* family = mFamilyIndex.data() + record.muFirst;
  if (record.mbAudio && IsFarFromEye(world->GetTranslation(), kFarAudioDistance)) {
    const char* const kAudio = Families().mAudio.c_str();
    for (uint32_t i = 0; i < record.muCount; ++i)
      if (mFamilies[family[i]].c_str() == kAudio)
        mpFarAudioComponents->push_back(components[i]);
  }
  if (!IsModelVisible(record.mpModel, *world))
    return;

  for (uint32_t i = 0; i < record.muCount; ++i)
    FamilyList(family[i], lists, scene).push_back(components[i]);
  for (vix::ent::Drawable* drawable : record.mpEntity->GetDrawables())
    mpVisibleDrawables->push_back(drawable);

  const DynamicCollisionInst* collision = record.mpCollision;
  if (collision == nullptr || !collision->IsEnabled())
    return;
  CollisionRecordList* out = record.mbProp ? mpPropCollisionRecords : mpCollisionRecords;
  for (const auto& item : collision->GetEntries())
    if (item.second->enabled)
      out->push_back(CameraCollisionRecord{record.mpEntity, item.first, item.second->primitive});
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
