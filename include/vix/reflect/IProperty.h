// A reflected value that is not owned by an object: it holds or reaches its
// value by itself.
#pragma once

namespace vix::reflect {

class ISerializer;
class IDeserializer;

class IProperty {
public:
  virtual bool Serialize(ISerializer& serializer) const = 0;
  virtual bool Deserialize(IDeserializer& deserializer) = 0;
  virtual ~IProperty() = default;
};

} // namespace vix::reflect
