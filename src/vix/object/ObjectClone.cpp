// Cloning: the properties of an object are written in the binary object form
// into a memory string through a shallow layer and read back into a new object
// of the same class, so that values and embedded objects are copied and
// references to other objects are shared (they travel as indices into a table
// that both layers share, never as addresses).
#include "vix/object/Object.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/ShallowSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <cstdio>

namespace vix {

Object* Object::Clone() const {
  const rtti::Class* clazz = GetClass();
  const char* name = clazz->Name().IsSet() ? clazz->Name().c_str() : "";
  std::printf("slowclone class<%s>\n", name);
  rtti::ICastable* created = clazz->CreateObject();
  if (created == nullptr)
    return nullptr;
  Object* clone = static_cast<Object*>(Object::GetClassStatic()->Cast(created));
  if (clone == nullptr) {
    delete created;
    return nullptr;
  }

  const reflect::Description& description = GetObjectClass()->Description();
  ResizableString bytes;
  reflect::serialize::ShallowObjectTable references;
  bool written = false;
  {
    stream::ResizableStringOutputStream output(bytes);
    reflect::serialize::BinarySerializer writer(output);
    reflect::serialize::ShallowSerializer shallow_writer(writer, references);
    written = description.SerializeProperties(shallow_writer, this);
  }

  stream::StringInputStream input(bytes.Piece());
  reflect::serialize::BinaryDeserializer reader(input);
  reflect::serialize::ShallowDeserializer shallow_reader(reader, references);
  bool read = written && description.DeserializeProperties(shallow_reader, clone);

  // A clone that did not receive every value is not a copy: report it and
  // hand back nothing rather than a half-built object.
  if (!read) {
    vixprintf("ERROR: could not clone class<%s>\n", name);
    delete clone;
    return nullptr;
  }
  return clone;
}

} // namespace vix
