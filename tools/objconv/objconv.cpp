/*
 * Loads one object and writes it back in the form the output name asks for. ConvertObjectFile
 * checks both names first, sets up the class registry, loads the object, serializes it into memory
 * and finally copies that text to disk. Each failing step sets the error and returns before the
 * next one starts.
 */
#include "objconv.h"

#include "vix/object/LoadObject.h"
#include "vix/object/Object.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <fstream>
#include <memory>

namespace vixtools {
namespace {

bool EndsWith(const std::string& name, const char* extension) {
  const std::string tail(extension);
  // The length test comes first, since the subtraction would wrap around for a name shorter than
  // the extension.
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsObjectFileName(const std::string& name) {
  return EndsWith(name, ".qsx") || EndsWith(name, ".qsb");
}

} // namespace

bool ConvertObjectFile(const std::string& input, const std::string& output, std::string& error) {
  if (!IsObjectFileName(input) || !IsObjectFileName(output)) {
    error = "object files end in .qsx (XML) or .qsb (binary)";
    return false;
  }
  // A function-local static runs the class setup once per process, on the first call with
  // acceptable names.
  static bool sInitialized = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialized;
  std::unique_ptr<vix::Object> object(vix::LoadObject(input.c_str()));
  if (object == nullptr) {
    error = "cannot read " + input;
    return false;
  }
  // Serializing to memory first means a failed Write leaves an existing output file untouched.
  vix::ResizableString text;
  bool written = false;
  {
    vix::stream::ResizableStringOutputStream stream(text);
    if (EndsWith(output, ".qsb")) {
      vix::reflect::serialize::BinarySerializer writer(stream);
      written = object->Write(writer);
    } else {
      vix::reflect::serialize::XMLSerializer writer(stream);
      written = object->Write(writer);
    }
  }
  if (!written) {
    error = "cannot write the object of " + input;
    return false;
  }
  std::ofstream out(output, std::ios::binary);
  out.write(text.c_str(), static_cast<std::streamsize>(text.length()));
  if (!out) {
    error = "cannot write " + output;
    return false;
  }
  return true;
}

} // namespace vixtools
