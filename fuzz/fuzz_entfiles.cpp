// Feeds arbitrary bytes to the object readers as an entity-system file
// (scenes, archetypes, entity descriptions, events, component data), with the
// entity classes linked in. An input that starts with the binary form's
// object tag ('O') goes to the binary reader; any other to the XML reader,
// and what the XML reader reads whole is written in the binary form and read
// again through the binary reader. Damaged input must fail the read; only
// sanitizer reports and stops other than the documented ones are faults.
// Seeds: tests/data/ent/*.qsx, tests/data/components/camera_sectors_*.qsx and
// the sample world's level and archetype files; binary seeds are the same
// files in the binary form (VIX_FUZZ_SEED_XML and VIX_FUZZ_SEED_OUT, as for
// fuzz_binaryreader).
#include "fuzz_readers_own.h"
#include "fuzz_stop.h"
#include "vix/object/Object.h"
#include "vix/object/ObjectCategory.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads one object; the root is deleted with what it owns, then what the
// reader leaves to its caller.
template <typename Reader> vix::Object* Read(Reader& reader) {
  vix::rtti::ICastable* instance = nullptr;
  vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  return static_cast<vix::Object*>(vix::Object::GetClassStatic()->Cast(instance));
}

template <typename Reader> void Free(Reader& reader, vix::Object* root) {
  delete root;
  vixfuzz::FreeReadersOwn(reader);
}

void ReadBinary(const vix::PieceString& bytes) {
  vix::stream::StringInputStream input(bytes);
  vix::reflect::serialize::BinaryDeserializer reader(input);
  Free(reader, Read(reader));
}

void RunOne(const uint8_t* data, size_t size) {
  static bool sInitialized = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialized;
  const vix::PieceString bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] == 'O') {
    ReadBinary(bytes);
    return;
  }
  vix::stream::StringInputStream input(bytes);
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::Object* root = Read(reader);
  if (root != nullptr) {
    vix::ResizableString binary;
    {
      vix::stream::ResizableStringOutputStream output(binary);
      vix::reflect::serialize::BinarySerializer writer(output);
      root->Write(writer);
    }
    ReadBinary(binary.Piece());
  }
  Free(reader, root);
}

void WriteSeed(const char* xml_path, const char* out_path) {
  vix::rtti::Class::InitializeClasses();
  vix::stream::FileInputStream input(xml_path);
  if (!input.GetFile().IsOpen())
    return;
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::Object* root = Read(reader);
  if (root == nullptr) {
    std::fprintf(stderr, "the seed %s does not read\n", xml_path);
    return;
  }
  vix::ResizableString bytes;
  {
    vix::stream::ResizableStringOutputStream output(bytes);
    vix::reflect::serialize::BinarySerializer writer(output);
    root->Write(writer);
  }
  if (std::FILE* out = std::fopen(out_path, "wb")) {
    std::fwrite(bytes.c_str(), 1, bytes.length(), out);
    std::fclose(out);
  }
  Free(reader, root);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* xml = std::getenv("VIX_FUZZ_SEED_XML");
  const char* out = std::getenv("VIX_FUZZ_SEED_OUT");
  if (xml != nullptr && out != nullptr)
    WriteSeed(xml, out);
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only; what
// the unwound read leaves behind is no leak (see RunPastStopsUntracked).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStopsUntracked([&] { RunOne(data, size); });
  return 0;
}
