/*
 * Holds the properties, functors, signals and annotations of one reflected class by name, linked
 * to the description of its parent. Lookups of properties, functors and signals start here and
 * climb the parent chain, while annotations are sought in this description alone. Writing runs the
 * other way, parents first, with one EPROPERTY command for each property. Reading does not depend
 * on that order, since it finds each property by the name in its command.
 */
#include "vix/reflect/Description.h"

#include "vix/kernel/debug.h"
#include "vix/object/Object.h"
#include "vix/rtti/Class.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/ISerializer.h"

#include <cstdint>
#include <cstring>

namespace vix::reflect {
namespace {

constexpr size_t kMaxPropertyNameLength = 64;

// Deletes every value of the table once, even when one object was registered
// under several names.
template <typename Table> void DeleteValuesOnce(Table& table) {
  // Each pointer is compared with those before it, and only its first position deletes. For A, B,
  // A the deletes happen at 0 and 1, and index 2 is passed over. The cost is quadratic.
  for (size_t i = 0; i < table.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j)
      seen = table[j].second == table[i].second;
    if (!seen)
      delete table[i].second;
  }
}

} // namespace

Description::Description()
    : mpParentDescription(nullptr), mProperties(EKEYPOLICY_LUT), mFunctors(EKEYPOLICY_LUT),
      mSignals(EKEYPOLICY_LUT), mClassAnnotations(EKEYPOLICY_LUT) {}

// Properties and functors are owned, so they must come from new and must not be added to a second
// description. The parent description is not owned and is left alone.
Description::~Description() {
  DeleteValuesOnce(mProperties);
  DeleteValuesOnce(mFunctors);
}

void Description::AddProperty(const ConstString& name, IObjectProperty* property) {
  mProperties.insert(name, property);
}

void Description::AddFunctor(const ConstString& name, IObjectFunctor* functor) {
  mFunctors.insert(name, functor);
}

void Description::AddSignal(const ConstString& name, int position) {
  mSignals.insert(name, position);
}

IObjectProperty* Description::FindOwnProperty(const ConstString& name) const {
  auto it = mProperties.find(name);
  return it == mProperties.end() ? nullptr : it->second;
}

// The nearest description wins, so a class can hide a property of its parent by using the same
// name.
IObjectProperty* Description::FindProperty(const ConstString& name) const {
  for (const Description* description = this; description != nullptr;
       description = description->mpParentDescription)
    if (IObjectProperty* property = description->FindOwnProperty(name))
      return property;
  return nullptr;
}

IObjectFunctor* Description::FindFunctor(const ConstString& name) const {
  for (const Description* description = this; description != nullptr;
       description = description->mpParentDescription) {
    auto it = description->mFunctors.find(name);
    // A name that is present ends the search even if its stored pointer is null, whereas
    // FindProperty goes on to the parent in that case.
    if (it != description->mFunctors.end())
      return it->second;
  }
  return nullptr;
}

int Description::FindSignal(const ConstString& name) const {
  for (const Description* description = this; description != nullptr;
       description = description->mpParentDescription) {
    auto it = description->mSignals.find(name);
    if (it != description->mSignals.end())
      return it->second;
  }
  // -1 means that no description in the chain has the signal, so it can not serve as a registered
  // position.
  return -1;
}

void Description::AnnotateProperty(const ConstString& property, const ConstString& key,
                                   const ConstString& value) {
  // Only the class's own properties are looked up: an inherited one must be annotated through the
  // description that registered it.
  IObjectProperty* found = FindOwnProperty(property);
  if (found == nullptr)
    VIX_ASSERT(false);
  found->Annotate(key, value);
}

ConstString Description::GetPropertyAnnotation(const ConstString& property,
                                               const ConstString& key) const {
  IObjectProperty* found = FindOwnProperty(property);
  if (found == nullptr)
    VIX_ASSERT(false);
  return found->GetAnnotation(key);
}

void Description::AnnotateClass(const ConstString& key, const ConstString& value) {
  // A key may be set only once for a class; a second value under it is an error of the caller.
  if (mClassAnnotations.find(key) != mClassAnnotations.end())
    VIX_ASSERT(false);
  mClassAnnotations.insert(key, value);
}

ConstString Description::GetClassAnnotation(const ConstString& key) const {
  auto it = mClassAnnotations.find(key);
  // A missing key gives an empty string, so it looks the same as a key stored with an empty value.
  return it == mClassAnnotations.end() ? ConstString() : it->second;
}

bool Description::SerializeProperties(ISerializer& serializer, const Object* object) const {
  bool success = true;
  // The recursion writes the topmost class first. A failure there is remembered but does not keep
  // this class's properties from being written.
  if (mpParentDescription != nullptr && !mpParentDescription->SerializeProperties(serializer, object))
    success = false;
  for (const auto& item : mProperties) {
    Command command(Command::EPROPERTY, item.first);
    // A property command that cannot be opened or closed is a failed write.
    if (!serializer.BeginCommand(command)) {
      success = false;
      continue;
    }
    if (!serializer.Serialize(item.second, object))
      success = false;
    if (!serializer.EndCommand(command))
      success = false;
  }
  return success;
}

bool Description::DeserializeProperties(IDeserializer& deserializer, Object* object) const {
  for (;;) {
    Command command;
    // No further command is the normal end of the list, so an object without properties reads
    // successfully.
    if (!deserializer.BeginCommand(command))
      return true;
    if (command.Type() != Command::EPROPERTY) {
      vixprintf("Description::DeserializeProperties:: got command %s, wanted EPROPERTY\n",
                Command::TypeName(command.Type()));
      vixprintf("ERROR: Description::DeserializeProperties: expected a property!\n");
      deserializer.EndCommand(command);
      return false;
    }
    char name[kMaxPropertyNameLength + 1];
    PieceString piece = command.Name();
    // The name is cut to fit the buffer: of 70 characters the first 64 are kept, the terminator
    // goes to index 64, and the lookup uses the cut form.
    size_t length = piece.length() < kMaxPropertyNameLength ? piece.length() : kMaxPropertyNameLength;
    std::memcpy(name, piece.data(), length);
    name[length] = 0;

    IObjectProperty* property = FindProperty(ConstString(name));
    // read stays true for an unknown property: nothing was attempted, and closing its command is
    // what skips the value.
    bool read = true;
    bool refused = false;
    if (property == nullptr && name[0] == 0) {
      // A name the reader could not take: it said so already.
    } else if (property == nullptr) {
      // Named with the file and the class, so that a misspelt name is found.
      const rtti::Class* clazz = object != nullptr ? object->GetClass() : nullptr;
      const char* source = deserializer.SourceName();
      deserializer.Error("%s: a %s has no property \"%s\"; it is skipped", *source != 0 ? source : "<no file>",
                         clazz != nullptr && clazz->Name().IsSet() ? clazz->Name().c_str() : "?", name);
    } else {
      IDeserializer::PropertyScope scope(deserializer, object, property, name);
      read = deserializer.Deserialize(property, object);
      // Copied out here because the scope ends with this block, while the decision below also
      // needs the result of EndCommand.
      refused = scope.Frame().refused;
    }
    const bool ended = deserializer.EndCommand(command);
    if (ended && read)
      continue;
    // A value the reader refused and stepped over costs that value only: the
    // property keeps what it had and the next one is read. So does a back
    // reference that the ownership rule refused, once the property closed.
    if (deserializer.ResumesAfter(command) || (ended && refused))
      continue;
    // Here the command of an unknown property did not close and the reader can not resume after
    // it, so the position is lost and reading stops.
    if (read && property == nullptr)
      vixprintf("ERROR: Description::DeserializeProperties: could not skip property!\n");
    return false;
  }
}

} // namespace vix::reflect
