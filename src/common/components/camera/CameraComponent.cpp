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
  // These are compared by the address of their characters, not by content, which works because
  // equal pooled strings share one address.
  vix::PoolString mAudio;
  vix::PoolString mDrawable;
  vix::PoolString mAttach;
};

// The static is filled on the first call and reused afterwards, so per-frame code can call this
// without interning again.
const CompanionFamilies& Families() {
  static const CompanionFamilies sFamilies = {vix::AddProgramPooledLiteral("audio"),
                                              vix::AddProgramPooledLiteral("drawable"),
                                              vix::AddProgramPooledLiteral("attach")};
  return sFamilies;
}

} // namespace

// The memory comes back zeroed, and DoUpdate relies on that for its table of list pointers. It
// belongs to the frame, so nothing allocated here may be kept beyond it.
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

// The eye starts away from the target and its view direction is not parallel to the up vector, so
// a valid view exists before a script sets one.
CameraComponentInst::CameraComponentInst(const CameraComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), data(data), mEye(0.0f, 500.0f, 500.0f), mTarget(0.0f, 0.0f, 0.0f),
      mUp(0.0f, 1.0f, 0.0f) {}

// Builds the camera for the frame, then sorts the active entities into lists of visible
// components, visible drawables, far audio and collision entries. The matrices come first because
// the visibility test reads the frustum they yield.
void CameraComponentInst::DoUpdate(vix::ent::SceneInst* scene) {
  mCameraData.SetView(mEye, mTarget, mUp, kNear, kFar, kFovY);
  mCameraData.CalcMatrices();
  // What the scene gets is the address of a member, so the entry is good only while this component
  // lives. AudioManagerComponentInst looks it up under the same name.
  scene->SetNamedObject(vix::AddPooledLiteral("game"), &mCameraData);

  // The containers are made anew on every update, and the pointers from the last one are
  // overwritten without a delete because their memory belonged to that frame.
  mpFamilyLists = NewFrameTemp<FamilyLists>();
  mpVisibleDrawables = NewFrameTemp<DrawableList>();
  mpFarAudioComponents = NewFrameTemp<ComponentList>();
  mpCollisionRecords = NewFrameTemp<CollisionRecordList>();
  mpPropCollisionRecords = NewFrameTemp<CollisionRecordList>();

  // Each list is made once at the size it may reach: a list that grew by
  // doubling would leave every outgrown copy in the frame's memory.
  TakeRecords(*scene);
  // Must follow TakeRecords, which refreshes the counts used here. The size is an upper bound: it
  // covers the case where every drawable is visible.
  mpVisibleDrawables->reserve(mDrawables.size());
  mpPropCollisionRecords->reserve(muPropEntries);
  // Prop entries are part of the total, so the subtraction cannot go below zero. With 40 entries
  // of which 15 belong to props, the two lists get room for 15 and 25.
  mpCollisionRecords->reserve(mCollisionEntries.size() - muPropEntries);
  mpFarAudioComponents->reserve(scene->GetFamilyComponents(Families().mAudio).size());
  // One slot per family, indexed as mFamilies is. The zeroed memory makes each slot null, which
  // FamilyList reads as "not looked up yet".
  auto** lists = static_cast<ComponentList**>(
      AllocateFrameTemp(mFamilies.size() * sizeof(ComponentList*), alignof(ComponentList*)));
  // The records and what they index lie in arrays walked in order; what
  // each record points to is fetched ahead: sixteen places ahead its
  // transform's matrix and its collision component's switch, and the
  // stretch of collision entries it reads; eight places ahead those entries
  // themselves (their switches).
  const size_t count = mRecords.size();
  // The raw pointer stays valid because classifying does not add to or rebuild the records.
  const EntityRecord* records = mRecords.data();
  for (size_t i = 0; i < count; ++i) {
    // The bound keeps the look-ahead inside the array: with 20 records only the first four steps
    // fetch, for records 16 to 19. Fetching affects speed alone; the classification is the same
    // without it.
    if (i + 16 < count) {
      const EntityRecord& ahead = records[i + 16];
      vix::PrefetchBytes(ahead.mpTransform, sizeof(void*) + sizeof(vix::TMatrix4<float>));
      if (ahead.mpCollision != nullptr) {
        // The table and the switch that follows it.
        vix::PrefetchBytes(&ahead.mpCollision->GetEntries(), sizeof(DynamicCollisionInst::EntryTable) + 1);
        vix::PrefetchBytes(mCollisionEntries.data() + ahead.muFirstEntry,
                           ahead.muEntryCount * sizeof(CollisionEntryRef), 2);
      }
    }
    if (i + 8 < count) {
      const EntityRecord& ahead = records[i + 8];
      const CollisionEntryRef* entries = mCollisionEntries.data() + ahead.muFirstEntry;
      // At most four entries per record are fetched ahead; ClassifyEntity still reads all of them.
      for (uint32_t e = 0; e < ahead.muEntryCount && e < 4; ++e)
        vix::PrefetchObject(entries[e].mpEntry);
    }
    ClassifyEntity(records[i], lists, *scene);
  }
}

// Gives each family a small stable number in order of first appearance and adds it when new. The
// search is linear and compares pooled addresses. TakeRecords stores the result in 16 bits, which
// limits the number of families to 65536.
uint32_t CameraComponentInst::FamilyIndex(const vix::PoolString& family) {
  for (size_t i = 0; i < mFamilies.size(); ++i)
    if (mFamilies[i].c_str() == family.c_str())
      return uint32_t(i);
  mFamilies.push_back(family);
  return uint32_t(mFamilies.size() - 1);
}

// Flattens the active entities into arrays and keeps them while the scene and its activation stamp
// stay the same. A change to an entity's components, drawables, parent link or collision table is
// therefore picked up only once the stamp changes.
void CameraComponentInst::TakeRecords(const vix::ent::SceneInst& scene) {
  if (&scene == mpActiveScene && scene.GetActivationStamp() == muActiveStamp)
    return;
  const CompanionFamilies& families = Families();
  const char* const kAudio = families.mAudio.c_str();
  const char* const kDrawable = families.mDrawable.c_str();
  const char* const kAttach = families.mAttach.c_str();
  const vix::rtti::Class* modelClass = vix::ent::ModelComponentInst::GetClassStatic();
  const vix::rtti::Class* collisionClass = DynamicCollisionInst::GetClassStatic();
  // All arrays are emptied together because the records hold index ranges into the others;
  // clearing just one would leave those ranges pointing at the wrong items.
  mRecords.clear();
  mComponents.clear();
  mFamilyIndex.clear();
  mFamilies.clear();
  mDrawables.clear();
  mCollisionEntries.clear();
  muPropEntries = 0;
  const auto& active = scene.GetActiveEntities();
  mRecords.reserve(active.size());
  for (vix::ent::Entity* entity : active) {
    const vix::TransformNode& node = entity->GetDagNode().GetTransformNode();
    EntityRecord record{};
    record.mpEntity = entity;
    record.mpTransform = node.GetTransform();
    // The range starts at the current end of the array and grows with each push. After five
    // earlier components, an entity with three gets first 5 and count 3, meaning indices 5 to 7.
    record.muFirst = uint32_t(mComponents.size());
    record.muFirstDrawable = uint32_t(mDrawables.size());
    record.mbProp = IsPropArchetype(entity->GetArchetype());
    record.mbParented = node.GetParent() != nullptr;
    for (const auto& item : entity->GetComponents().GetComponents()) {
      const char* family = item.first.c_str();
      if (family == kAudio) {
        record.mbAudio = true;
      } else if (family == kDrawable) {
        // The class must match exactly, so a derived class is not taken. This test is also what
        // makes the static_cast below valid.
        if (item.second->GetClass() == modelClass)
          record.mpModel = static_cast<const vix::ent::ModelComponentInst*>(item.second)->GetModelData();
      } else if (family == kAttach) {
        // As with the model, the exact class test comes before the cast. Should an entity have
        // several matches, the last one stays in the record.
        if (item.second->GetClass() == collisionClass)
          record.mpCollision = static_cast<const DynamicCollisionInst*>(item.second);
      }
      // Every component is kept, whatever its family, and its family number goes to the same index
      // of the parallel array. The two pushes must stay paired.
      mComponents.push_back(item.second);
      mFamilyIndex.push_back(uint16_t(FamilyIndex(item.first)));
      ++record.muCount;
    }
    for (vix::ent::Drawable* drawable : entity->GetDrawables()) {
      mDrawables.push_back(drawable);
      ++record.muDrawableCount;
    }
    record.muFirstEntry = uint32_t(mCollisionEntries.size());
    if (record.mpCollision != nullptr)
      for (const auto& item : record.mpCollision->GetEntries()) {
        // Keeps a pointer to the entry, so its enabled switch is read fresh each frame although
        // the table itself is walked only on a rebuild.
        mCollisionEntries.push_back(CollisionEntryRef{item.first, item.second});
        ++record.muEntryCount;
      }
    if (record.mbProp)
      muPropEntries += record.muEntryCount;
    mRecords.push_back(record);
  }
  // Scene and stamp are stored together at the end as the key that lets the next call return
  // early.
  mpActiveScene = &scene;
  muActiveStamp = scene.GetActivationStamp();
}

// Finds the frame's list for a family, and remembers it in the slot so that later components of
// that family skip the map lookup. The stored address requires the map to keep its values in place
// while other families are added.
CameraComponentInst::ComponentList& CameraComponentInst::FamilyList(uint32_t family, ComponentList** lists,
                                                                    const vix::ent::SceneInst& scene) {
  if (lists[family] == nullptr) {
    ComponentList& list = (*mpFamilyLists)[mFamilies[family]];
    // Room is reserved for all of the scene's components of this family before the first one is
    // added.
    if (list.empty())
      list.reserve(scene.GetFamilyComponents(mFamilies[family]).size());
    lists[family] = &list;
  }
  return *lists[family];
}

// Compares squares and so needs no square root. The test is strict: an offset of (60, 80, 0) has
// the squared length 10000 and is not far for a distance of 100.
bool CameraComponentInst::IsFarFromEye(const vix::TVector3<float>& position, float distance) const {
  const vix::TVector3<float> d = position - mEye;
  return d.x * d.x + d.y * d.y + d.z * d.z > distance * distance;
}

// Answers for a single entity what the frame loop asks from its records; both end in
// IsModelVisible, so they follow the same rules.
bool CameraComponentInst::IsVisible(const vix::ent::Entity* entity, const vix::TMatrix4<float>& world) const {
  const auto* model = entity->GetTypedComponent<vix::ent::ModelComponentInst>();
  return IsModelVisible(model != nullptr ? model->GetModelData() : nullptr, world);
}

// Whatever cannot be tested counts as visible: no model data, or data without a model. Otherwise
// the bounding sphere is tested against the frustum of the latest DoUpdate.
bool CameraComponentInst::IsModelVisible(const vix::ent::ModelComponentData* data,
                                         const vix::TMatrix4<float>& world) const {
  if (data == nullptr || data->IsAlwaysVisible())
    return true;
  // The component has a model instance exactly when its data names a model;
  // the shared data is read rather than each entity's instance.
  const vix::lev2::XgmModel* xgm = data->GetModel();
  if (xgm == nullptr)
    return true;
  // The centre is turned by the 3x3 part only and the translation is added once, by hand;
  // transforming it with the full matrix here would count the translation twice.
  const vix::TVector3<float> centre = world.GetTranslation() + xgm->GetBoundingCenter().Transform3x3(world);
  return vix::FrustumContainsSphere(mCameraData.GetFrustum(), vix::Sphere(centre, xgm->GetBoundingRadius()));
}

// Works in two stages: far audio is gathered first, for hidden entities as well, and everything
// after the visibility test is reached by visible entities alone.
void CameraComponentInst::ClassifyEntity(const EntityRecord& record, ComponentList** lists,
                                         const vix::ent::SceneInst& scene) {
  vix::TMatrix4<float> chained;
  const vix::TMatrix4<float>* world = &record.mpTransform->GetMatrix();
  // An entity without a parent uses its own matrix in place, without a copy. With a parent the
  // chained matrix is computed into the local above, which must outlive the pointer to it.
  if (record.mbParented) {
    record.mpEntity->GetDagNode().GetTransformNode().GetMatrix(chained);
    world = &chained;
  }

  vix::ent::ComponentInst* const* components = mComponents.data() + record.muFirst;
  const uint16_t* family = mFamilyIndex.data() + record.muFirst;
  // The flag spares entities without audio the distance test. Only their audio components are
  // listed, not the other components of the same entity.
  if (record.mbAudio && IsFarFromEye(world->GetTranslation(), kFarAudioDistance)) {
    const char* const kAudio = Families().mAudio.c_str();
    for (uint32_t i = 0; i < record.muCount; ++i)
      if (mFamilies[family[i]].c_str() == kAudio)
        mpFarAudioComponents->push_back(components[i]);
  }
  if (!IsModelVisible(record.mpModel, *world))
    return;

  // All components of a visible entity are filed under their family, so a list holds components of
  // visible entities only.
  for (uint32_t i = 0; i < record.muCount; ++i)
    FamilyList(family[i], lists, scene).push_back(components[i]);
  vix::ent::Drawable* const* drawables = mDrawables.data() + record.muFirstDrawable;
  for (uint32_t i = 0; i < record.muDrawableCount; ++i)
    mpVisibleDrawables->push_back(drawables[i]);

  // The component's own switch is read every frame, so turning it off takes effect without a
  // rebuild of the records.
  if (record.mpCollision == nullptr || !record.mpCollision->IsEnabled())
    return;
  // Props go to a list of their own, in line with how TakeRecords counted muPropEntries. If the
  // two choices differed, the reserved sizes would no longer cover the lists.
  CollisionRecordList* out = record.mbProp ? mpPropCollisionRecords : mpCollisionRecords;
  const CollisionEntryRef* entries = mCollisionEntries.data() + record.muFirstEntry;
  for (uint32_t i = 0; i < record.muEntryCount; ++i)
    if (entries[i].mpEntry->enabled)
      out->push_back(CameraCollisionRecord{record.mpEntity, entries[i].mName, entries[i].mpEntry->primitive});
}

// Drops the pointers without freeing, because the lists lie in frame memory. Call it before that
// memory goes away, or the getters' users would be left with stale lists.
void CameraComponentInst::ClearFrameLists() {
  mpFamilyLists = nullptr;
  mpVisibleDrawables = nullptr;
  mpFarAudioComponents = nullptr;
  mpCollisionRecords = nullptr;
  mpPropCollisionRecords = nullptr;
}

// Walks both the entity table and the active list, so a camera found in just one of them is still
// cleared. One found in both is cleared twice, which does no harm as clearing only stores null.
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
