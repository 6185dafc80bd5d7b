// Feeds arbitrary text to the property-value text reader: a text reader over
// the input reads values of every kind in turn until the input runs out, and
// each string read is also converted by the per-type text conversions. A
// documented orderly stop ends that input only; crashes and sanitizer reports
// are faults.
#include "fuzz_stop.h"

#include "vix/file/path.h"
#include "vix/kernel/fixed_string.h"
#include "vix/reflect/PropTypes.h"
#include "vix/reflect/serialize/TextDeserializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/resizable_string.h"

#include <cstdint>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

// Every text conversion of a value type, there and back.
void ConvertText(const char* text) {
  using vix::PropType;
  vix::FixedString<1024> out;
  PropType<bool>::ToString(PropType<bool>::FromString(text), out);
  PropType<char>::ToString(PropType<char>::FromString(text), out);
  PropType<short>::ToString(PropType<short>::FromString(text), out);
  PropType<int>::ToString(PropType<int>::FromString(text), out);
  PropType<long>::ToString(PropType<long>::FromString(text), out);
  PropType<long long>::ToString(PropType<long long>::FromString(text), out);
  PropType<unsigned short>::ToString(PropType<unsigned short>::FromString(text), out);
  PropType<unsigned int>::ToString(PropType<unsigned int>::FromString(text), out);
  PropType<float>::ToString(PropType<float>::FromString(text), out);
  PropType<double>::ToString(PropType<double>::FromString(text), out);
  PropType<std::string>::ToString(PropType<std::string>::FromString(text), out);
  PropType<const char*>::ToString(PropType<const char*>::FromString(text), out);
  PropType<vix::Char4>::ToString(PropType<vix::Char4>::FromString(text), out);
  PropType<vix::Char8>::ToString(PropType<vix::Char8>::FromString(text), out);
  PropType<vix::file::Path>::ToString(PropType<vix::file::Path>::FromString(text), out);
  const vix::rtti::Class* clazz = nullptr;
  PropType<const vix::rtti::Class*>::FromString(text, clazz);
  PropType<const vix::rtti::Class*>::ToString(clazz, out);
  Check(out.length() < 1024);
}

void ReadAll(const uint8_t* data, size_t size) {
  vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
  vix::reflect::serialize::TextDeserializer reader(input);
  vix::ResizableString text;
  char fixed[17];
  uint32_t fixedLength = 0;
  vix::WritableString fixedText(fixed, sizeof(fixed) - 1, &fixedLength);
  // Every round that reads an int consumed a byte at least.
  for (size_t round = 0; round <= size; ++round) {
    int i = 0;
    if (!reader.Deserialize(i))
      break;
    float f = 0;
    double d = 0;
    bool b = false;
    short s = 0;
    char c = 0;
    long l = 0;
    vix::rtti::ICastable* reference = nullptr;
    reader.Deserialize(f);
    reader.Deserialize(b);
    reader.Deserialize(text);
    ConvertText(text.c_str());
    reader.Deserialize(d);
    reader.Deserialize(s);
    reader.Deserialize(c);
    reader.Deserialize(l);
    reader.Deserialize(fixedText);
    Check(fixedText.length() <= 16);
    Check(!reader.Deserialize(reference) && reference == nullptr);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vix::rtti::Class::InitializeClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { ReadAll(data, size); });
  return 0;
}
