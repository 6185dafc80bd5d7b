/*
 * Loads archetypes from asset files and lets one archetype stand in for another held by such an
 * asset. The loader reads an object, keeps it if it casts to an archetype, and stores it in the
 * asset; a reference then reaches it through its asset pointer at each call. Linking and starting
 * go through a ring check first, so a chain of references that leads back into itself forwards
 * nothing.
 */
#include "pkg/ent/archetypeasset.h"

#include "pkg/ent/entity.h"
#include "vix/object/LoadObject.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <set>

namespace vix::ent {
namespace {

ArchetypeAssetLoader& Loader() {
  static ArchetypeAssetLoader sLoader;
  return sLoader;
}

} // namespace

void ArchetypeAsset::Describe() {
  static asset::FileAssetNamer sNamer(AddPooledLiteral("archetypes/"));
  GetClassStatic()->AddLoader(&Loader());
  GetClassStatic()->SetAssetNamer(&sNamer);
}

ArchetypeAssetLoader::ArchetypeAssetLoader() {
  AddExtension(AddPooledLiteral(".qsx"));
  AddExtension(AddPooledLiteral(".qsb"));
}

// Succeeds when the asset holds an archetype at the end. If LoadObject gives null, SetArchetype is
// not called and the result depends on what the asset held before; an object of another class is
// deleted and the asset's archetype is set to null.
bool ArchetypeAssetLoader::LoadAsset(asset::Asset* asset, const file::Path& path) {
  auto* archetype_asset = rtti::downcast<ArchetypeAsset*>(asset);
  // The extension picks the form, as LoadObject does.
  Object* object = LoadObject(path.c_str());
  if (object != nullptr) {
    auto* archetype =
        static_cast<Archetype*>(Archetype::GetClassStatic()->Cast(static_cast<rtti::ICastable*>(object)));
    if (archetype != nullptr) {
      archetype->SetName("ReferencedArchetype");
    } else {
      vixprintf("ERROR: ArchetypeAsset <%s>: <%s> holds no archetype\n",
                asset->GetName().IsSet() ? asset->GetName().c_str() : "", path.c_str());
      delete object;
    }
    archetype_asset->SetArchetype(archetype);
  }
  return archetype_asset->GetArchetype() != nullptr;
}

void ReferenceArchetype::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("ArchetypeAsset",
                new reflect::DirectObjectPropertyType<ArchetypeAsset*>(&ReferenceArchetype::mpAsset));
  d.AnnotateProperty("ArchetypeAsset", "editor.class", "ged.factory.assetlist");
  d.AnnotateProperty("ArchetypeAsset", "editor.assettype", "refarch");
  d.AnnotateProperty("ArchetypeAsset", "editor.assetclass", "ArchetypeAsset");
}

Archetype* ReferenceArchetype::GetReferenced() const {
  return mpAsset != nullptr ? mpAsset->GetArchetype() : nullptr;
}

// Returns the next link, not the end of the chain, since that link forwards in its own turn. With
// A naming B and B naming a plain C, the walk stops at C and A gets B; with B naming A, inserting
// A fails and A gets null.
Archetype* ReferenceArchetype::Forwarded() const {
  // Archetype assets may name each other through references, in a ring too:
  // a reference that leads back to one already passed forwards nothing (each
  // forwarding step would call the next without end).
  Archetype* referenced = GetReferenced();
  // The usual reference names a plain archetype: nothing to pass.
  if (referenced == nullptr || referenced->GetClass() != GetClassStatic())
    return referenced;
  // Seeded with this, so that a chain coming back to its start is caught as well as one that loops
  // further on.
  std::set<const Archetype*> passed{this};
  // The exact class comparison is what makes the static_cast in the loop step valid.
  for (Archetype* next = referenced; next != nullptr && next->GetClass() == GetClassStatic();
       next = static_cast<ReferenceArchetype*>(next)->GetReferenced())
    if (!passed.insert(next).second)
      return nullptr;
  return referenced;
}

// The qualified call bypasses virtual dispatch, so an override of ComposeEntity in the referenced
// archetype does not run.
void ReferenceArchetype::ComposeEntity(Entity* entity) const {
  if (Archetype* referenced = GetReferenced())
    referenced->Archetype::ComposeEntity(entity);
}

void ReferenceArchetype::DoLinkEntity(SceneInst* scene, Entity* entity) const {
  if (Archetype* referenced = Forwarded())
    referenced->DoLinkEntity(scene, entity);
}

void ReferenceArchetype::DoStartEntity(SceneInst* scene, const TMatrix4<float>& start,
                                       Entity* entity) const {
  if (Archetype* referenced = Forwarded())
    referenced->StartEntity(scene, start, entity);
}

void ReferenceArchetype::DoCompose() {
  // Forwarded gives null for an unset reference as well as for a ring. The GetReferenced test
  // tells the two apart, and it also proves mpAsset non-null for the message.
  if (GetReferenced() != nullptr && Forwarded() == nullptr) {
    vixprintf("ERROR: reference archetype <%s>: archetype asset <%s> leads into a ring of references; it "
              "forwards nothing\n",
              GetName().IsSet() ? GetName().c_str() : "", mpAsset->GetName().IsSet() ? mpAsset->GetName().c_str() : "");
    return;
  }
  if (Archetype* referenced = GetReferenced())
    referenced->DoCompose();
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::ArchetypeAsset, "ArchetypeAsset");
VIX_RTTI_IMPLEMENT(vix::ent::ReferenceArchetype, "ReferenceArchetype");
