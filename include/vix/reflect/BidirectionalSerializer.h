// One object for code that moves values both ways: it holds either a reader
// or a writer, and a result flag that every failed transfer clears.
#pragma once

namespace vix::reflect {

class ISerializer;
class IDeserializer;

class BidirectionalSerializer {
public:
  explicit BidirectionalSerializer(IDeserializer& reader) : mpReader(&reader) {}
  explicit BidirectionalSerializer(ISerializer& writer) : mpWriter(&writer) {}
  BidirectionalSerializer(const BidirectionalSerializer&) = delete;
  BidirectionalSerializer& operator=(const BidirectionalSerializer&) = delete;

  // True when it holds a writer.
  bool Serializing() const { return mpWriter != nullptr; }
  ISerializer* Serializer() const { return mpWriter; }
  IDeserializer* Deserializer() const { return mpReader; }

  void Fail() { mbResult = false; }
  // Clears the result when ok is false; transfers go on after a failure.
  void Check(bool ok) {
    if (!ok)
      mbResult = false;
  }
  bool Succeeded() const { return mbResult; }
  explicit operator bool() const { return mbResult; }

  // Transfers an int: written from it when writing, read into it when reading.
  BidirectionalSerializer& operator|(int& value);

private:
  IDeserializer* mpReader = nullptr;
  ISerializer* mpWriter = nullptr;
  bool mbResult = true;
};

} // namespace vix::reflect
