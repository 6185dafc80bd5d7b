/*
 * Registers four small reflected classes and carries their objects to XML text and back. Each
 * Describe ties a member to the property name that stands for it in the text. WriteXml sends its
 * objects through a single serializer into a string; ReadXml runs a deserializer over such a
 * string and leaves the object it returns to the caller.
 */
#include "xml_test_classes.h"

#include "vix/object/ObjectCategory.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/OwnedObjectPropertyType.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <gtest/gtest.h>

VIX_RTTI_IMPLEMENT(vixtest::XmlBox, "XmlBox");
VIX_RTTI_IMPLEMENT(vixtest::XmlNode, "XmlNode");
VIX_RTTI_IMPLEMENT(vixtest::XmlLabel, "XmlLabel");
VIX_RTTI_IMPLEMENT(vixtest::XmlHolder, "XmlHolder");

namespace vixtest {

using namespace vix;
using namespace vix::reflect;

void XmlBox::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Min", new DirectObjectPropertyType<TVector3<float>>(&XmlBox::min));
  d.AddProperty("Max", new DirectObjectPropertyType<TVector3<float>>(&XmlBox::max));
}

void XmlNode::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("count", new DirectObjectPropertyType<int>(&XmlNode::count));
  d.AddProperty("list", new DirectObjectVectorPropertyType<vector<float>>(&XmlNode::list));
  d.AddProperty("other", new DirectObjectPropertyType<Object*>(&XmlNode::other));
}

void XmlHolder::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Owned", new OwnedObjectPropertyType<XmlHolder>(&XmlHolder::owned));
  // The destructor deletes owned but not named, so the two pointers get different property types:
  // an owning one above, a plain one wrapped in Naming here.
  d.AddProperty("Named", Naming(new DirectObjectPropertyType<Object*>(&XmlHolder::named)));
}

void XmlLabel::Describe() {
  GetClassStatic()->Description().AddProperty(
      "label", new DirectObjectPropertyType<std::string>(&XmlLabel::label));
}

std::string WriteXml(std::initializer_list<const Object*> objects) {
  ResizableString text;
  {
    // The inner scope destroys the writer, then the stream it writes to, before text is copied
    // out.
    stream::ResizableStringOutputStream output(text);
    serialize::XMLSerializer writer(output);
    for (const Object* object : objects)
      object->Write(writer);
  }
  return std::string(text.c_str(), text.length());
}

std::string WriteXml(const Object& object) { return WriteXml({&object}); }

Object* ReadXml(const std::string& text, bool* result, std::string* out) {
  stream::StringInputStream input(PieceString(text.data(), text.size()));
  serialize::XMLDeserializer reader(input);
  rtti::ICastable* instance = nullptr;
  if (out != nullptr)
    testing::internal::CaptureStdout();
  // Capture brackets just this call and ends before any return, because gtest allows one stdout
  // capture at a time.
  bool ok = object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  if (out != nullptr)
    *out = testing::internal::GetCapturedStdout();
  if (result != nullptr)
    *result = ok;
  Object* object = static_cast<Object*>(instance);
  // A failed read can leave a half-filled object in instance, or null, which delete accepts.
  if (!ok) {
    delete object;
    return nullptr;
  }
  return object;
}

} // namespace vixtest
