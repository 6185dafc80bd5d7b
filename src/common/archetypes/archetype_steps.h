// The steps the game archetypes share: composing the default component
// datas, the model reference, the character and light links and the start
// steps.
#pragma once

#include "pkg/ent/archetype.h"
#include "pkg/ent/componenttable.h"
#include "pkg/ent/modelcomponent.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <type_traits>

namespace vix::lev2 {
class XgmModel;
}

namespace tolv::archetype {

// Adds to the table a default data of each class it lacks (exact class, in
// the order given). A new model component data takes `model`.
template <typename... DataClasses>
void ComposeDefaults(vix::ent::ComponentDataTable& table, vix::lev2::XgmModel* model) {
  auto add = [&]<typename T>() {
    if (table.GetTypedData<T>() != nullptr)
      return;
    T* data = new T();
    if constexpr (std::is_same_v<T, vix::ent::ModelComponentData>) {
      if (data->GetModel() == nullptr)
        data->SetModel(model);
    }
    table.AddComponent(data);
  };
  (add.template operator()<DataClasses>(), ...);
}

void AnnotateModelProperty(vix::reflect::Description& description);
// Describes the "Model" accessor property (the class's GetModelAccessor and
// SetModelAccessor) with its editor annotations.
template <typename ArchetypeClass> void DescribeModelProperty() {
  auto& description = ArchetypeClass::GetClassStatic()->Description();
  description.AddProperty("Model", new vix::reflect::AccessorObjectPropertyType<vix::rtti::ICastable*>(
                                       &ArchetypeClass::GetModelAccessor, &ArchetypeClass::SetModelAccessor));
  AnnotateModelProperty(description);
}
// The model an object names: null for null; for an object of another class
// an "ERROR: " line naming the archetype, and null.
vix::lev2::XgmModel* ModelFromObject(vix::rtti::ICastable* object, const vix::ent::Archetype& archetype);

// Scripts prepared, the animatable posing the model instance and the
// state machine bound.
void LinkCharacter(vix::ent::Entity* entity);
// The entity's light registered with the world's lighting manager.
void LinkLight(vix::ent::SceneInst* scene, vix::ent::Entity* entity);
// Starts the script group "startup" when the entity has scripts.
void StartStartupScripts(vix::ent::Entity* entity);
// Sets the entity's own transform to the placement matrix.
void PlaceEntity(vix::ent::Entity* entity, const vix::TMatrix4<float>& placement);

} // namespace tolv::archetype
