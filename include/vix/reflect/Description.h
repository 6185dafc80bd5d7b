// A class's reflection description: its properties, script-callable functors,
// signals and class annotations, chained to the description of its parent
// class, and the two walks that write and read all properties of an object.
#pragma once

#include "vix/kernel/string_views.h"
#include "vix/kernel/vixlut.h"

namespace vix {
class Object;
}

namespace vix::reflect {

class IObjectProperty;
class IObjectFunctor;
class ISerializer;
class IDeserializer;

class Description {
public:
  // Keys point at the caller's text (in practice string literals).
  using PropertyMapType = vixlut<ConstString, IObjectProperty*>;
  using FunctorMapType = vixlut<ConstString, IObjectFunctor*>;
  using SignalMapType = vixlut<ConstString, int>;
  using AnnotationMapType = vixlut<ConstString, ConstString>;

  Description();
  // The description owns the property and functor objects handed to it.
  ~Description();
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

  // The parent class's description when that class is an object class.
  const Description* ParentDescription() const { return mpParentDescription; }
  void SetParentDescription(const Description* parent) { mpParentDescription = parent; }

  // A name registered twice in one description stops the program. The
  // description takes ownership of the property or functor.
  void AddProperty(const ConstString& name, IObjectProperty* property);
  void AddFunctor(const ConstString& name, IObjectFunctor* functor);
  // Records the position of a vix::object::Signal member inside the object.
  void AddSignal(const ConstString& name, int position);

  // These look in this description first, then up the parent chain; the
  // first hit wins, so a class can hide an inherited entry.
  IObjectProperty* FindProperty(const ConstString& name) const;
  IObjectFunctor* FindFunctor(const ConstString& name) const;
  // The member position, or -1.
  int FindSignal(const ConstString& name) const;

  // The property must be registered in this very description.
  void AnnotateProperty(const ConstString& property, const ConstString& key,
                        const ConstString& value);
  ConstString GetPropertyAnnotation(const ConstString& property, const ConstString& key) const;

  // A key set twice stops the program.
  void AnnotateClass(const ConstString& key, const ConstString& value);
  // The value, or an empty text.
  ConstString GetClassAnnotation(const ConstString& key) const;

  const PropertyMapType& Properties() const { return mProperties; }
  const FunctorMapType& Functors() const { return mFunctors; }
  const SignalMapType& Signals() const { return mSignals; }
  const AnnotationMapType& ClassAnnotations() const { return mClassAnnotations; }

  // Writes every property of the object, the parent description's first and
  // each description's own in name order, each in a property command.
  bool SerializeProperties(ISerializer& serializer, const Object* object) const;
  // Reads property commands until the object's body ends; properties may come
  // in any order, and unknown ones are reported and skipped.
  bool DeserializeProperties(IDeserializer& deserializer, Object* object) const;

private:
  IObjectProperty* FindOwnProperty(const ConstString& name) const;

  const Description* mpParentDescription;
  PropertyMapType mProperties;
  FunctorMapType mFunctors;
  SignalMapType mSignals;
  AnnotationMapType mClassAnnotations;
};

} // namespace vix::reflect
