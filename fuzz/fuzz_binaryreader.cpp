// Feeds arbitrary bytes to the binary object reader as an object file.
//
// With VIX_FUZZ_SEED_XML and VIX_FUZZ_SEED_OUT set, it first turns the XML
// object file named by the first into its binary form in the second, which
// makes a seed for the corpus.
#include "fuzz_objects.h"

#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <cstdio>
#include <cstdlib>

namespace {

void WriteSeed(const char* xml_path, const char* out_path) {
  vix::stream::FileInputStream input(xml_path);
  if (!input.GetFile().IsOpen())
    return;
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::rtti::ICastable* instance = nullptr;
  if (!vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance)) {
    std::fprintf(stderr, "the seed %s does not read\n", xml_path);
    return;
  }
  vix::ResizableString bytes;
  {
    vix::stream::ResizableStringOutputStream output(bytes);
    vix::reflect::serialize::BinarySerializer writer(output);
    static_cast<vix::Object*>(instance)->Write(writer);
  }
  if (std::FILE* out = std::fopen(out_path, "wb")) {
    std::fwrite(bytes.c_str(), 1, bytes.length(), out);
    std::fclose(out);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vixfuzz::InitializeOnce();
  const char* xml = std::getenv("VIX_FUZZ_SEED_XML");
  const char* out = std::getenv("VIX_FUZZ_SEED_OUT");
  if (xml != nullptr && out != nullptr)
    WriteSeed(xml, out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
  vix::reflect::serialize::BinaryDeserializer reader(input);
  vixfuzz::ReadAndFree(reader);
  return 0;
}
