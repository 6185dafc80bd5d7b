/*
 * Loads an object from a .qsx file as XML or from a .qsb file as binary. LoadObject settles the
 * path and the format, then ReadObjectFile opens the file and lets the object category build the
 * instance from it. Failures end in a null result.
 */
#include "vix/object/LoadObject.h"

#include "vix/file/file_env.h"
#include "vix/kernel/debug.h"
#include "vix/object/Object.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cstring>
#include <string>

namespace vix {

namespace {

// The length test comes first; without it the subtraction would wrap for a name shorter than the
// extension.
bool EndsWith(const std::string& name, const char* extension) {
  const size_t extension_length = std::strlen(extension);
  return name.size() >= extension_length &&
         name.compare(name.size() - extension_length, extension_length, extension) == 0;
}

// A name that cannot be a path (too long as a whole or in one of its parts)
// names no file; nothing is built from it.
bool FitsAPath(const std::string& path) {
  if (file::Path::Fits(path.c_str()))
    return true;
  vixprintf("ERROR: LoadObject:: the name <%.48s...> (%zu characters) can not be a path\n", path.c_str(),
            path.size());
  return false;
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
    reader.SetSourceName(path);
    read = category->DeserializeReference(reader, instance);
  } else {
    reflect::serialize::XMLDeserializer reader(input);
    reader.SetSourceName(path);
    read = category->DeserializeReference(reader, instance);
  }
  Object* object = static_cast<Object*>(Object::GetClassStatic()->Cast(instance));
  if (!read) {
    vixprintf("ERROR: LoadObject:: could not read <%s>\n", path);
    // A failed read may already have created an instance, which is dropped here; deleting null
    // does nothing.
    delete instance;
    return nullptr;
  }
  return object;
}

} // namespace

Object* LoadObject(const char* name) {
  const std::string text = name != nullptr ? name : "";
  if (EndsWith(text, ".qsx") || EndsWith(text, ".qsb")) {
    if (!FitsAPath(text))
      return nullptr;
    return ReadObjectFile(text.c_str(), EndsWith(text, ".qsb"));
  }
  static const char* const kExtensions[] = {".qsx", ".qsb"};
  // The order matters: when both files exist, .qsx wins.
  for (const char* extension : kExtensions) {
    const std::string path = text + extension;
    // Both extensions have four characters, so a name too long with one is too long with the other
    // and the search can stop.
    if (!FitsAPath(path))
      return nullptr;
    // Character 3 is the last of the extension, 'x' or 'b', and selects the reader.
    if (CFileEnv::DoesFileExist(file::Path(path.c_str())))
      return ReadObjectFile(path.c_str(), extension[3] == 'b');
  }
  return nullptr;
}

} // namespace vix
