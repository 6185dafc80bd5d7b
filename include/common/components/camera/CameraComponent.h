// The scene camera of an entity (family "frustum"): eye, look-at point and up
// vector, turned once per frame into the camera data published as "game".
// The same update sorts the scene's active entities into five per-frame
// containers: the component instances of the visible entities by family,
// their drawables, the audio components of far entities, and the collision
// records of the visible entities (props apart). The game scene updates the
// families "light", "animate" and "attach" and the far audio list from the
// world's camera, the viewport queues its visible drawables and the world
// controller tests its records.
//
// The containers, their nodes and their storage come zero-filled from the
// temporary end of the current memory manager's frame zone and are never
// freed one by one: the frame's pushed temporary state is popped after the
// drawing, and ClearFrameLists must forget them before that.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/math/vector.h"

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

namespace vix::ent {
class Drawable;
class ModelComponentData;
class ModelComponentInst;
} // namespace vix::ent

namespace vix {
class ITransform3D;
} // namespace vix

namespace tolv::ent {

class CollisionPrimitive;
struct CollisionPrimitiveEntry;
class DynamicCollisionInst;

// Zero-filled bytes from the current manager's frame zone, temporary end.
void* AllocateFrameTemp(size_t size, size_t alignment);

// Storage from the frame zone's temporary end, at the type's alignment;
// releasing does nothing (the frame's pop reclaims it).
template <typename T> class FrameTempAllocator {
public:
  using value_type = T;
  template <typename U> struct rebind {
    using other = FrameTempAllocator<U>;
  };

  FrameTempAllocator() = default;
  template <typename U> FrameTempAllocator(const FrameTempAllocator<U>&) {}

  T* allocate(size_t n) { return static_cast<T*>(AllocateFrameTemp(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t = 0) {}
  void construct(T* p, const T& value) { ::new (static_cast<void*>(p)) T(value); }
  template <typename U, typename... Args> void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U> void destroy(U* p) { p->~U(); }

  template <typename U> bool operator==(const FrameTempAllocator<U>&) const { return true; }
  template <typename U> bool operator!=(const FrameTempAllocator<U>&) const { return false; }
};

// One enabled primitive of a visible entity's dynamic collision component.
struct CameraCollisionRecord {
  vix::ent::Entity* mpEntity;
  vix::PoolString mName; // the primitive's name in the component
  CollisionPrimitive* mpPrimitive;
};
static_assert(sizeof(CameraCollisionRecord) == 3 * sizeof(void*), "a record is three pointers");

class CameraComponentData : public vix::rtti::RTTI<CameraComponentData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class CameraComponentInst
    : public vix::rtti::RTTI<CameraComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using ComponentList = vix::vector<vix::ent::ComponentInst*, FrameTempAllocator<vix::ent::ComponentInst*>>;
  // Family name to the component instances of the visible entities, ordered
  // by the families' text.
  using FamilyLists = std::map<vix::PoolString, ComponentList, std::less<vix::PoolString>,
                               FrameTempAllocator<std::pair<const vix::PoolString, ComponentList>>>;
  using DrawableList = vix::vector<vix::ent::Drawable*, FrameTempAllocator<vix::ent::Drawable*>>;
  using CollisionRecordList = vix::vector<CameraCollisionRecord, FrameTempAllocator<CameraCollisionRecord>>;

  // Entities farther than this from the eye have their audio components in
  // the far list.
  static constexpr float kFarAudioDistance = 4000.0f;
  static constexpr float kNear = 1.0f;
  static constexpr float kFar = 25000.0f;
  static constexpr float kFovY = 70.0f;

  static void Describe();
  CameraComponentInst(const CameraComponentData* data, vix::ent::Entity* entity);

  // Computes the camera data, publishes it as "game" and rebuilds the five
  // containers from the scene's active entities.
  void DoUpdate(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event*) override { return false; }

  bool IsFarFromEye(const vix::TVector3<float>& position, float distance) const;
  bool IsVisible(const vix::ent::Entity* entity, const vix::TMatrix4<float>& world) const;

  // The script functions.
  const vix::TVector3<float>& GetEye() const { return mEye; }
  void SetEye(vix::TVector3<float> eye) { mEye = eye; }
  const vix::TVector3<float>& GetLookat() const { return mTarget; }
  void SetLookat(vix::TVector3<float> target) { mTarget = target; }
  void SetUpVector(vix::TVector3<float> up) { mUp = up; }
  vix::TVector3<float> GetUpVector() const { return mUp; }

  vix::lev2::CameraData& GetCameraData() { return mCameraData; }
  const vix::lev2::CameraData& GetCameraData() const { return mCameraData; }

  // Null outside a frame.
  FamilyLists* GetFamilyLists() const { return mpFamilyLists; }
  DrawableList* GetVisibleDrawables() const { return mpVisibleDrawables; }
  ComponentList* GetFarAudioComponents() const { return mpFarAudioComponents; }
  CollisionRecordList* GetCollisionRecords() const { return mpCollisionRecords; }
  CollisionRecordList* GetPropCollisionRecords() const { return mpPropCollisionRecords; }
  // Forgets the frame's containers; frees nothing.
  void ClearFrameLists();
  // ClearFrameLists on every camera component of the scene's active entities:
  // called at the frame's end, before the frame's temporary state is popped.
  static void ClearSceneFrameLists(vix::ent::SceneInst& scene);

private:
  // What the classification needs of one active entity, taken when the
  // scene's active list last changed (an entity activated or deactivated),
  // so that a frame reads it from one array rather than through the entity
  // and its component objects: its own transform, whether its node has a
  // parent (set when the entity is made), its model and collision companions
  // (by exact class, the last one of the class in its table), whether its
  // archetype is a prop's, its components with the index of each one's
  // family among mFamilies, its drawables, and its collision component's
  // entries. An entity's components, drawables and collision entries are
  // all made while it is composed, before it can be active. Matrices, model
  // data and the collision switches are read in the frame, as they change.
  struct EntityRecord {
    vix::ent::Entity* mpEntity;
    const vix::ITransform3D* mpTransform; // the node's own
    const vix::ent::ModelComponentData* mpModel;
    const DynamicCollisionInst* mpCollision;
    uint32_t muFirst;         // into mComponents and mFamilyIndex
    uint32_t muFirstDrawable; // into mDrawables
    uint32_t muFirstEntry;    // into mCollisionEntries
    uint16_t muCount;
    uint16_t muDrawableCount;
    uint16_t muEntryCount;
    bool mbProp;
    bool mbAudio;    // holds a component of the family "audio"
    bool mbParented; // the world matrix goes through the parent's
  };
  // One entry of a collision component's table, in table order.
  struct CollisionEntryRef {
    vix::PoolString mName;
    const CollisionPrimitiveEntry* mpEntry;
  };
  // The entity into the containers, which must exist; lists holds the
  // frame's list of each family of mFamilies once made.
  void ClassifyEntity(const EntityRecord& record, ComponentList** lists, const vix::ent::SceneInst& scene);
  bool IsModelVisible(const vix::ent::ModelComponentData* model, const vix::TMatrix4<float>& world) const;
  ComponentList& FamilyList(uint32_t family, ComponentList** lists, const vix::ent::SceneInst& scene);
  // The records of the scene's active entities in its order, taken again
  // only when the scene's activation stamp has changed: walking the list's
  // nodes and every entity's table costs fetches from memory per entity in a
  // large level.
  void TakeRecords(const vix::ent::SceneInst& scene);
  uint32_t FamilyIndex(const vix::PoolString& family);

  std::vector<EntityRecord> mRecords;
  std::vector<vix::ent::ComponentInst*> mComponents;
  std::vector<uint16_t> mFamilyIndex;
  std::vector<vix::ent::Drawable*> mDrawables;
  std::vector<CollisionEntryRef> mCollisionEntries;
  size_t muPropEntries = 0; // of mCollisionEntries, those of props
  std::vector<vix::PoolString> mFamilies;
  const vix::ent::SceneInst* mpActiveScene = nullptr;
  uint32_t muActiveStamp = 0;

public:
  const CameraComponentData* data;
  vix::TVector3<float> mEye;
  vix::TVector3<float> mTarget;
  vix::TVector3<float> mUp;
  vix::lev2::CameraData mCameraData;
  FamilyLists* mpFamilyLists = nullptr;
  DrawableList* mpVisibleDrawables = nullptr;
  ComponentList* mpFarAudioComponents = nullptr;
  CollisionRecordList* mpCollisionRecords = nullptr;
  CollisionRecordList* mpPropCollisionRecords = nullptr;
};

} // namespace tolv::ent
