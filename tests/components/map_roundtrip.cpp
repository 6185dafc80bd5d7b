/*
 * Turns an object into a string and back, in the XML or the binary form. Write and Read are
 * templates over the serializer, so both forms go through the same steps, and the four public
 * functions merely choose one. PropertyText then cuts a single property out of the XML text for
 * tests that look at the written form.
 */
#include "map_roundtrip.h"

#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

namespace maptest {

namespace {

template <typename Writer> std::string Write(const vix::Object& object) {
  vix::ResizableString bytes;
  {
    // The inner block ends the writer and its stream before the string is read.
    vix::stream::ResizableStringOutputStream output(bytes);
    Writer writer(output);
    EXPECT_TRUE(object.Write(writer));
  }
  return std::string(bytes.c_str(), bytes.length());
}

template <typename Reader> ReadResult Read(const std::string& bytes) {
  ReadResult result;
  ::testing::internal::CaptureStdout();
  {
    vix::stream::StringInputStream input(vix::PieceString(bytes.data(), bytes.size()));
    Reader reader(input);
    vix::rtti::ICastable* instance = nullptr;
    result.ok = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    // Taken over whether or not the read succeeded, so a partly read object is still freed by the
    // result.
    result.object.reset(static_cast<vix::Object*>(instance));
  }
  result.printed = ::testing::internal::GetCapturedStdout();
  return result;
}

} // namespace

std::string WriteXml(const vix::Object& object) { return Write<vix::reflect::serialize::XMLSerializer>(object); }
std::string WriteBinary(const vix::Object& object) {
  return Write<vix::reflect::serialize::BinarySerializer>(object);
}

ReadResult ReadXml(const std::string& text) { return Read<vix::reflect::serialize::XMLDeserializer>(text); }
ReadResult ReadBinary(const std::string& bytes) {
  return Read<vix::reflect::serialize::BinaryDeserializer>(bytes);
}

std::string PropertyText(const std::string& xml, const char* property) {
  const size_t begin = xml.find(std::string("<property name='") + property + "'");
  if (begin == std::string::npos)
    return "";
  // Values may hold objects with properties of their own.
  int depth = 0;
  // The first match is the property itself and brings the depth to 1; a nested property raises it
  // to 2, and its end tag only lowers it back to 1.
  for (size_t at = begin; at < xml.size(); ++at) {
    if (xml.compare(at, 10, "<property ") == 0) {
      ++depth;
    } else if (xml.compare(at, 11, "</property>") == 0 && --depth == 0) {
      return xml.substr(begin, at + 11 - begin);
    }
  }
  return "";
}

} // namespace maptest
