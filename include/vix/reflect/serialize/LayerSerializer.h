// Layered serializers: each wraps another serializer of the same direction,
// forwards every transfer to it and keeps its own current command, so that a
// layer can change one kind of transfer and keep the rest.
#pragma once

#include "vix/reflect/Command.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

namespace vix::reflect::serialize {

// Decorators that sit between a caller and a real writer or reader. Each scalar, text, data or
// reference call goes straight to the wrapped object and its result comes straight back, so
// failures reach the caller unaltered. A layer holds no object table: references and ownership
// calls act on the wrapped one's state. Only the command calls are defined out of line, next to a
// current-command pointer that each layer has for itself.
class LayerSerializer : public ISerializer {
public:
  explicit LayerSerializer(ISerializer& wrapped) : mWrapped(wrapped) {}

  // Property transfers run the property against this layer (not the wrapped
  // writer), so that the layer sees the values the property writes.
  using ISerializer::Serialize;

  bool Serialize(const PieceString& text) override { return mWrapped.Serialize(text); }
  bool Serialize(const rtti::ICastable* reference) override { return mWrapped.Serialize(reference); }
  bool Serialize(double value) override { return mWrapped.Serialize(value); }
  bool Serialize(float value) override { return mWrapped.Serialize(value); }
  bool Serialize(long value) override { return mWrapped.Serialize(value); }
  bool Serialize(int value) override { return mWrapped.Serialize(value); }
  // The overloads stay separate so that a value keeps its width: BinarySerializer writes a short
  // as 2 bytes, but would write 4 if this passed it on as an int.
  bool Serialize(short value) override { return mWrapped.Serialize(value); }
  bool Serialize(char value) override { return mWrapped.Serialize(value); }
  bool Serialize(bool value) override { return mWrapped.Serialize(value); }
  void Hint(const PieceString& name, intptr_t value) override { mWrapped.Hint(name, value); }
  void Hint(const PieceString& name) override { mWrapped.Hint(name); }
  bool SerializeData(const unsigned char* data, size_t size) override {
    return mWrapped.SerializeData(data, size);
  }
  bool ReferenceObject(const rtti::ICastable* object) override {
    return mWrapped.ReferenceObject(object);
  }
  bool BeginCommand(Command& command) override;
  bool EndCommand(Command& command) override;

  const Command* CurrentCommand() const { return mCurrentCommand; }

protected:
  // For derived layers: an override passes its changed value on through this, since calling the
  // same overload on itself would recurse.
  ISerializer& Wrapped() { return mWrapped; }

private:
  // Borrowed: the layer never deletes it, so it must outlive the layer.
  ISerializer& mWrapped;
  Command* mCurrentCommand = nullptr;
};

class LayerDeserializer : public IDeserializer {
public:
  explicit LayerDeserializer(IDeserializer& wrapped) : mWrapped(wrapped) {
    // Taken once, at construction; nothing here passes on a name given to the wrapped reader
    // later.
    SetSourceName(wrapped.SourceName());
  }

  using IDeserializer::Deserialize;

  bool Deserialize(ResizableString& text) override { return mWrapped.Deserialize(text); }
  bool Deserialize(WritableString& text) override { return mWrapped.Deserialize(text); }
  // A failed read may still leave an object in reference; SerializeObjectPointer then offers it to
  // Discard, so an override must keep both the result and the pointer.
  bool Deserialize(rtti::ICastable*& reference) override { return mWrapped.Deserialize(reference); }
  bool Deserialize(double& value) override { return mWrapped.Deserialize(value); }
  bool Deserialize(float& value) override { return mWrapped.Deserialize(value); }
  bool Deserialize(long& value) override { return mWrapped.Deserialize(value); }
  bool Deserialize(int& value) override { return mWrapped.Deserialize(value); }
  bool Deserialize(short& value) override { return mWrapped.Deserialize(value); }
  bool Deserialize(char& value) override { return mWrapped.Deserialize(value); }
  bool Deserialize(bool& value) override { return mWrapped.Deserialize(value); }
  bool DeserializeData(unsigned char* data, size_t size) override {
    return mWrapped.DeserializeData(data, size);
  }
  bool ReferenceObject(rtti::ICastable* object) override { return mWrapped.ReferenceObject(object); }
  // True tells the caller to delete the object, as DiscardReadValue does. The answer must come
  // from the reader whose table holds the entry, or that table could keep a pointer to a deleted
  // object.
  bool Discard(rtti::ICastable* object) override { return mWrapped.Discard(object); }
  void GiveUp(rtti::ICastable* object) override { mWrapped.GiveUp(object); }
  // OwnedObjectPropertyType deletes the previous value on true, so this answer too has to be the
  // wrapped reader's own.
  bool Forget(rtti::ICastable* object) override { return mWrapped.Forget(object); }
  void LetGo(const rtti::ICastable* object) override { mWrapped.LetGo(object); }
  void Adopt(rtti::ICastable* object) override { mWrapped.Adopt(object); }
  // Enter and leave go to the same reader with the caller's frame; a layer that overrides one must
  // keep the pair matched there.
  void EnterProperty(PropertyFrame& frame) override { mWrapped.EnterProperty(frame); }
  void LeaveProperty(PropertyFrame& frame) override { mWrapped.LeaveProperty(frame); }
  bool BeginCommand(Command& command) override;
  bool EndCommand(Command& command) override;
  void Hint(const PieceString& name) override { mWrapped.Hint(name); }

  const Command* CurrentCommand() const { return mCurrentCommand; }

protected:
  IDeserializer& Wrapped() { return mWrapped; }

private:
  IDeserializer& mWrapped;
  // Null until a command is set; separate from any current command the wrapped reader keeps.
  Command* mCurrentCommand = nullptr;
};

} // namespace vix::reflect::serialize
