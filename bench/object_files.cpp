// Object files of 10,000 objects (a few properties each, an array, a map and a
// reference to the previous object) written and read in the XML and the
// binary form, against a plain parse of the same XML text by tinyxml2 on the
// C heap (the system allocator).
// BM_Ratios reports the reading times as ratios: xml_read/parse (the XML
// reader against the plain parse) and xml_read/binary_read.
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"
#include "vix/mem/system_heap.h"
#include "vix/object/Object.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace vix;
using namespace vix::reflect;

constexpr int kObjects = 10000;

class BenchItem : public rtti::RTTI<BenchItem, Object> {
public:
  static void Describe();
  int id = 0;
  float weight = 0;
  PoolString name;
  TVector3<float> position;
  vector<int> counts;
  std::map<int, int> table;
  // Not owned: the item it points to belongs to BenchFile::items as well, so deleting through this
  // pointer would free that item twice. Null for the first item.
  Object* previous = nullptr;
};

// The root: owns its items.
class BenchFile : public rtti::RTTI<BenchFile, Object> {
public:
  static void Describe();
  // Deletes in array order, so by the time item 5 goes, the item its `previous` names (item 4) is
  // already freed; an item's destructor must not follow that pointer.
  ~BenchFile() override {
    for (Object* item : items)
      delete item;
  }
  vector<Object*> items;
};

// Pairs a property name with a pointer to the member that holds the value. A new field needs a
// property type that fits its kind: plain value, vector or map.
void BenchItem::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Id", new DirectObjectPropertyType<int>(&BenchItem::id));
  d.AddProperty("Weight", new DirectObjectPropertyType<float>(&BenchItem::weight));
  d.AddProperty("Name", new DirectObjectPropertyType<PoolString>(&BenchItem::name));
  d.AddProperty("Position", new DirectObjectPropertyType<TVector3<float>>(&BenchItem::position));
  d.AddProperty("Counts", new DirectObjectVectorPropertyType<vector<int>>(&BenchItem::counts));
  d.AddProperty("Table", new DirectObjectMapPropertyType<std::map<int, int>>(&BenchItem::table));
  d.AddProperty("Previous", new DirectObjectPropertyType<Object*>(&BenchItem::previous));
}

void BenchFile::Describe() {
  GetClassStatic()->Description().AddProperty(
      "Items", new DirectObjectVectorPropertyType<vector<Object*>>(&BenchFile::items));
}

// The same object tree in both forms. `binary` is a byte buffer held in a std::string, so go by
// its size, not by a terminating zero.
struct Texts {
  std::string xml;
  std::string binary;
};

// Built on the first call and kept until the program ends, so references and streams over these
// strings stay valid. The classes are initialised here before the first object is made, which is
// why the benchmarks start by calling this.
const Texts& Files() {
  static const Texts texts = [] {
    rtti::Class::InitializeClasses();
    BenchFile file;
    BenchItem* previous = nullptr;
    for (int i = 0; i < kObjects; ++i) {
      BenchItem* item = new BenchItem;
      item->id = i;
      item->weight = float(i) * 0.25f;
      char name[32];
      // Names repeat every 100 items: items 7 and 107 both get "item 7", so the file holds 100
      // different names.
      std::snprintf(name, sizeof(name), "item %d", i % 100);
      item->name = AddPooledString(name);
      item->position = TVector3<float>(float(i), -float(i) * 0.5f, 1.5f);
      for (int k = 0; k < 3; ++k)
        item->counts.push_back(i + k);
      // The two key ranges, 0 to 6 and 100 to 102, cannot meet, so an item has exactly two
      // entries. Item 10 gets 3 -> 10 and 101 -> -10.
      item->table[i % 7] = i;
      item->table[100 + i % 3] = -i;
      item->previous = previous;
      previous = item;
      file.items.push_back(item);
    }
    Texts out;
    ResizableString xml;
    ResizableString binary;
    {
      // The inner block destroys the writers and streams before their strings are copied out
      // below.
      stream::ResizableStringOutputStream xml_stream(xml);
      serialize::XMLSerializer xml_writer(xml_stream);
      file.Write(xml_writer);
      stream::ResizableStringOutputStream binary_stream(binary);
      serialize::BinarySerializer binary_writer(binary_stream);
      file.Write(binary_writer);
    }
    // Copied by length, since a zero byte in the binary form would cut a copy made from the
    // pointer alone.
    out.xml.assign(xml.c_str(), xml.length());
    out.binary.assign(binary.c_str(), binary.length());
    return out;
  }();
  return texts;
}

// Reads the tree back from the binary form, because the one Files() built is destroyed when its
// lambda returns. Made once and never deleted; the write benchmarks share it and only read it.
BenchFile& Original() {
  static BenchFile* file = [] {
    Files();
    stream::StringInputStream input(PieceString(Files().binary.data(), Files().binary.size()));
    serialize::BinaryDeserializer reader(input);
    rtti::ICastable* instance = nullptr;
    object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    return static_cast<BenchFile*>(instance);
  }();
  return *file;
}

// Reads one file, checks the root's class and its item count, then frees the tree. The freeing
// happens inside the call, so the callers' times include it.
template <typename Reader> bool ReadFile(const std::string& bytes) {
  stream::StringInputStream input(PieceString(bytes.data(), bytes.size()));
  Reader reader(input);
  rtti::ICastable* instance = nullptr;
  bool read = object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  BenchFile* file = static_cast<BenchFile*>(BenchFile::GetClassStatic()->Cast(instance));
  read = read && file != nullptr && file->items.size() == size_t(kObjects);
  // Deletes `instance` rather than `file`: when the root is of another class `file` is null, and
  // the object that was read would leak.
  delete instance;
  return read;
}

// The plain parse on the C heap (as a program without the engine's memory
// manager parses), not on the engine's allocator.
bool ParsePlain(const std::string& text) {
  // Must stand before `document`: locals are destroyed in reverse order, so the document also
  // frees its memory while the scope is active.
  vix::SystemHeapScope systemHeap;
  tinyxml2::XMLDocument document;
  return document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
}

// Starts from an empty string on each call, so growing the output is part of the time. The
// returned length gives the caller a result to keep alive.
template <typename Writer> size_t WriteFile(const Object& object) {
  ResizableString text;
  stream::ResizableStringOutputStream output(text);
  Writer writer(output);
  object.Write(writer);
  return text.length();
}

void BM_ReadXml(benchmark::State& state) {
  const std::string& text = Files().xml;
  for (auto _ : state)
    if (!ReadFile<serialize::XMLDeserializer>(text))
      state.SkipWithError("the XML file did not read");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ReadBinary(benchmark::State& state) {
  const std::string& bytes = Files().binary;
  for (auto _ : state)
    if (!ReadFile<serialize::BinaryDeserializer>(bytes))
      state.SkipWithError("the binary file did not read");
  // The rate counts binary bytes, while BM_ReadXml counts XML bytes; compare the two readers by
  // time, not by bytes per second.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_ParseTinyXml(benchmark::State& state) {
  const std::string& text = Files().xml;
  for (auto _ : state)
    if (!ParsePlain(text))
      state.SkipWithError("tinyxml2 could not parse the text");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_WriteXml(benchmark::State& state) {
  const BenchFile& file = Original();
  for (auto _ : state)
    benchmark::DoNotOptimize(WriteFile<serialize::XMLSerializer>(file));
  // Uses the size of the text from Files(), not the length WriteFile returns.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Files().xml.size()));
}

void BM_WriteBinary(benchmark::State& state) {
  const BenchFile& file = Original();
  for (auto _ : state)
    benchmark::DoNotOptimize(WriteFile<serialize::BinarySerializer>(file));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Files().binary.size()));
}

// Each iteration times the three reads of the same file; the counters are the
// ratios of the summed times.
void BM_Ratios(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Texts& files = Files();
  Clock::duration xml{}, binary{}, plain{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = ParsePlain(files.xml);
    auto t1 = Clock::now();
    // The read stands left of `&& ok` so that it runs even after an earlier failure; the other way
    // round it would be skipped and its interval would be almost nothing.
    ok = ReadFile<serialize::XMLDeserializer>(files.xml) && ok;
    auto t2 = Clock::now();
    ok = ReadFile<serialize::BinaryDeserializer>(files.binary) && ok;
    auto t3 = Clock::now();
    if (!ok)
      state.SkipWithError("a file did not read");
    plain += t1 - t0;
    xml += t2 - t1;
    binary += t3 - t2;
  }
  // Dividing the sums gives long iterations more weight. With plain times of 10 and 30 and XML
  // times of 40 and 60 this gives 100 / 40 = 2.5, where the mean of the two ratios would be 3.
  state.counters["xml_read/parse"] = double(xml.count()) / double(plain.count());
  state.counters["xml_read/binary_read"] = double(xml.count()) / double(binary.count());
  state.counters["xml_bytes"] = double(files.xml.size());
  state.counters["binary_bytes"] = double(files.binary.size());
}

BENCHMARK(BM_ReadXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTinyXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond);

} // namespace

VIX_RTTI_IMPLEMENT(BenchItem, "BenchItem");
VIX_RTTI_IMPLEMENT(BenchFile, "BenchFile");

BENCHMARK_MAIN();
