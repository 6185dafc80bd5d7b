#include "vix/object/LoadObject.h"

#include "vix/file/file_env.h"
#include "vix/kernel/debug.h"
#include "vix/object/Object.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cstdio>
#include <cstring>

namespace vix {

namespace {

constexpr size_t kNameSize = 256;

bool EndsWith(const char* name, size_t length, const char* extension) {
  size_t extension_length = std::strlen(extension);
  return length >= extension_length &&
         std::memcmp(name + length - extension_length, extension, extension_length) == 0;
}

Object* ReadObjectFile(const char* path, bool binary) {
  stream::FileInputStream input(path);
  if (!input.GetFile().IsOpen()) {
    vixprintf("ERROR: LoadObject:: could not open <%s>\n", path);
    return nullptr;
  }
  rtti::ICastable* instance = nullptr;
  bool read = false;
  const rtti::Category* category = object::ObjectClass::GetClassStatic();
  if (binary) {
    reflect::serialize::BinaryDeserializer reader(input);
    read = category->DeserializeReference(reader, instance);
  } else {
    reflect::serialize::XMLDeserializer reader(input);
    read = category->DeserializeReference(reader, instance);
  }
  Object* object = static_cast<Object*>(Object::GetClassStatic()->Cast(instance));
  if (!read) {
    vixprintf("ERROR: LoadObject:: could not read <%s>\n", path);
    delete instance;
    return nullptr;
  }
  return object;
}

} // namespace

Object* LoadObject(const char* name) {
  char path[kNameSize];
  size_t length = std::strlen(name);
  // Room for the name and an extension of four characters.
  if (length + 4 >= kNameSize) {
    vixprintf("ERROR: LoadObject:: the name <%.32s...> is longer than %zu characters\n", name,
              kNameSize - 5);
    return nullptr;
  }
  std::memcpy(path, name, length + 1);
  if (EndsWith(path, length, ".qsx"))
    return ReadObjectFile(path, false);
  if (EndsWith(path, length, ".qsb"))
    return ReadObjectFile(path, true);
  static const char* const kExtensions[] = {".qsx", ".qsb"};
  for (const char* extension : kExtensions) {
    std::snprintf(path, sizeof(path), "%s%s", name, extension);
    if (CFileEnv::DoesFileExist(file::Path(path)))
      return ReadObjectFile(path, extension[3] == 'b');
  }
  return nullptr;
}

} // namespace vix
