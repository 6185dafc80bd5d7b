// The variables component pair.
#include "common/components/control/Variables.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "vix/kernel/debug.h"
#include "vix/math/text.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tolv::ent {

namespace {

using vix::PoolString;

// Gives an entity a table of named text values that reflected functors can set, test, step and
// print. Reset fills the table from the component data and then from the entity's description; it
// runs at construction and again in DoStart, so changes made before a start are lost. Values are
// kept as text: numeric reads parse them on demand through ValueReader, and Step writes its result
// back as text. GetVariable returns an unset PoolString for a missing name, and Text turns unset
// strings into empty ones for printing.
const char* Text(const PoolString& text) { return text.IsSet() ? text.c_str() : ""; }

// The XML object form's reader over one value text. A text that is not a
// number is an ordinary value here, not a damaged file: nothing is printed.
class ValueReader : public vix::reflect::serialize::XMLDeserializer {
public:
  explicit ValueReader(vix::stream::IInputStream& stream) : XMLDeserializer(stream) {}
  void ReportError(const char*) override {}
};

// The longest token the reader takes.
constexpr size_t kMaxToken = 128;

// strtod over the text's first token: the number at its start, 0 for none.
float LeadingNumber(const char* text) {
  // The cast is needed because isspace takes only unsigned char values and EOF, and a plain char
  // may be negative.
  while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)))
    ++text;
  char token[kMaxToken + 1];
  size_t n = 0;
  // The token ends at whitespace, at the end of the text or after kMaxToken characters. A run of
  // 200 characters is cut to 128, and the terminator then goes into token[128], the extra byte of
  // the buffer.
  while (n < kMaxToken && text[n] != '\0' && !std::isspace(static_cast<unsigned char>(text[n]))) {
    token[n] = text[n];
    ++n;
  }
  token[n] = '\0';
  // strtod_l stops at the first character that does not fit, so "12.5cm" gives 12.5. Passing a
  // locale keeps the result independent of the one the process has set.
  return float(strtod_l(token, nullptr, vix::mathtext::CLocale()));
}

// Decides only whether Reset prints its two log lines; the variables are filled the same way for
// every entity.
bool IsExitEntity(const vix::ent::ComponentInst& inst) {
  return inst.GetEntity() != nullptr && inst.GetEntityName() == vix::AddPooledLiteral("exit");
}

} // namespace

void VariablesComponentData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "");
  GetClassStatic()->Description().AddProperty(
      "VariableMap", new vix::reflect::DirectObjectMapPropertyType<VariableMap>(&VariablesComponentData::mVariableMap));
}

vix::ent::ComponentInst* VariablesComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new VariablesComponentInst(this, entity);
}

void VariablesComponentInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("SetVariable", MakeObjectFunctor(&VariablesComponentInst::SetVariable));
  d.AddFunctor("GetVariable", MakeObjectFunctor(&VariablesComponentInst::GetVariable));
  d.AddFunctor("IsVariable", MakeObjectFunctor(&VariablesComponentInst::IsVariable));
  d.AddFunctor("InitandIsVariable", MakeObjectFunctor(&VariablesComponentInst::InitandIsVariable));
  d.AddFunctor("IncrementVariable", MakeObjectFunctor(&VariablesComponentInst::IncrementVariable));
  d.AddFunctor("DecrementVariable", MakeObjectFunctor(&VariablesComponentInst::DecrementVariable));
  d.AddFunctor("GetVariableAsFloat", MakeObjectFunctor(&VariablesComponentInst::GetVariableAsFloat));
  d.AddFunctor("FloatMe", MakeObjectFunctor(&VariablesComponentInst::FloatMe));
  d.AddFunctor("PrintVariable", MakeObjectFunctor(&VariablesComponentInst::PrintVariable));
  d.AddFunctor("PrintVariables", MakeObjectFunctor(&VariablesComponentInst::PrintVariables));
}

VariablesComponentInst::VariablesComponentInst(const VariablesComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {
  // Filled here as well as in DoStart, so the variables can be read before the entity starts.
  Reset();
}

void VariablesComponentInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) { Reset(); }

void VariablesComponentInst::Reset() {
  // The address is printed in 32 bits, as the log has always shown it.
  const uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(&mVariables));
  const bool exit = IsExitEntity(*this);
  if (exit)
    vixprintf_unflushed("Construct on exit %x\n", address);
  // The order decides which value wins: if the component data gives "hp" as "3" and the entity's
  // description gives it as "5", the table ends with "5". Names found in only one of the two maps
  // are kept, and variables added at run time are dropped by the clear.
  mVariables.clear();
  if (mpData != nullptr)
    for (const auto& entry : mpData->GetVariableMap())
      mVariables[entry.first] = entry.second;
  const vix::ent::Entity* entity = GetEntity();
  if (entity != nullptr && entity->GetEntData() != nullptr)
    for (const auto& entry : entity->GetEntData()->GetVariableMap())
      mVariables[entry.first] = entry.second;
  if (exit)
    vixprintf_unflushed("Start on exit %x\n", address);
}

void VariablesComponentInst::SetVariable(PoolString name, PoolString value) { mVariables[name] = value; }

PoolString VariablesComponentInst::GetVariable(PoolString name) const {
  auto it = mVariables.find(name);
  // The lookup uses find rather than operator[], so asking for a missing name does not create it.
  return it == mVariables.end() ? PoolString() : it->second;
}

bool VariablesComponentInst::IsVariable(PoolString name, PoolString value) const {
  return GetVariable(name) == value;
}

bool VariablesComponentInst::InitandIsVariable(PoolString name, PoolString value) {
  // The test itself creates a missing variable. With no "door" in the table, IsVariable("door",
  // "0") is false, while this call stores "0" under "door" and returns true.
  if (mVariables.find(name) == mVariables.end())
    SetVariable(name, vix::AddPooledLiteral("0"));
  return IsVariable(name, value);
}

float VariablesComponentInst::ReadFloat(PoolString text) {
  if (!text.IsSet())
    return 0.0f;
  float value = 0.0f;
  vix::stream::StringInputStream input{vix::PieceString(text.c_str())};
  ValueReader reader(input);
  // A text such as "3px" is refused here and read as 3 by LeadingNumber, while "px" ends up as 0.
  if (reader.Deserialize(value))
    return value;
  // The reader refuses a token that is a number only at its start; that
  // number still counts.
  return LeadingNumber(text.c_str());
}

// Unlike ReadFloat, this has no fallback to a leading number: "3px" fails, and Step then starts
// the variable over. Callers must test the result, since an unset text leaves value untouched.
bool VariablesComponentInst::ReadInteger(PoolString text, int& value) {
  if (!text.IsSet())
    return false;
  vix::stream::StringInputStream input{vix::PieceString(text.c_str())};
  ValueReader reader(input);
  return reader.Deserialize(value);
}

float VariablesComponentInst::GetVariableAsFloat(PoolString name) const {
  auto it = mVariables.find(name);
  // A missing name, an unset value and a text without a number all read as 0, so a caller that
  // must tell them apart has to use GetVariable.
  return it == mVariables.end() ? 0.0f : ReadFloat(it->second);
}

float VariablesComponentInst::FloatMe(PoolString text) const { return ReadFloat(text); }

void VariablesComponentInst::Step(PoolString name, int step) {
  // The text stored when the variable is missing or does not read as an integer, the same as
  // stepping from 0. It follows only the sign of step, which fits the 1 and -1 that
  // IncrementVariable and DecrementVariable pass; a larger step would need its own text here.
  const char* reset = step > 0 ? "1" : "-1";
  auto it = mVariables.find(name);
  int number = 0;
  if (it == mVariables.end() || !ReadInteger(it->second, number)) {
    vixprintf("Setting Entity Variable %s to %s\n", Text(name), reset);
    SetVariable(name, vix::AddPooledString(reset));
    return;
  }
  // In 64 bits: a value at the 32-bit limits steps past it, not around.
  const int64_t result = int64_t(number) + step;
  vix::ResizableString text;
  // The writer is given an int, so a result outside the 32-bit range takes the other branch:
  // 2147483647 stepped up is stored as "2147483648". The 24 characters there hold the longest
  // 64-bit number, 20 characters with its sign, and the terminator.
  if (result >= INT32_MIN && result <= INT32_MAX) {
    vix::stream::ResizableStringOutputStream output(text);
    vix::reflect::serialize::XMLSerializer writer(output);
    writer.Serialize(int(result));
  } else {
    char wide[24];
    std::snprintf(wide, sizeof(wide), "%lld", static_cast<long long>(result));
    text = wide;
  }
  PoolString value = vix::AddPooledString(vix::PieceString(text.c_str(), text.length()));
  vixprintf("Setting Entity Variable %s to %s\n", Text(name), value.c_str());
  SetVariable(name, value);
}

void VariablesComponentInst::IncrementVariable(PoolString name) { Step(name, 1); }
void VariablesComponentInst::DecrementVariable(PoolString name) { Step(name, -1); }

void VariablesComponentInst::PrintVariable(PoolString name) {
  auto it = mVariables.find(name);
  // A missing variable gets its own message, while one that is stored but unset prints as empty
  // quotes.
  if (it == mVariables.end())
    vixprintf("entity \"%s\" variable \"%s\" value does not exist\n", Text(GetEntityName()), Text(name));
  else
    vixprintf("entity \"%s\" variable \"%s\" value is \"%s\"\n", Text(GetEntityName()), Text(name),
              Text(it->second));
}

void VariablesComponentInst::PrintVariables() {
  vixprintf("entity \"%s\" variables:\n", Text(GetEntityName()));
  for (const auto& item : mVariables)
    vixprintf("  variable \"%s\" value is \"%s\"\n", Text(item.first), Text(item.second));
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::VariablesComponentData, "VariablesComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::VariablesComponentInst, "VariablesComponentInst");
