/*
 * Keeps the scene's variables, a map from name to text, and publishes the calls that use them as
 * reflection functors. Values are stored as pooled strings whatever their meaning; numbers are
 * parsed from the text when read and written back as text when changed. Reading or printing a
 * missing variable does not create it, while setting, stepping or InitandIsVariable does.
 */
#include "pkg/ent/scene.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <cstdio>

namespace vix::ent {
namespace {

// Gives printf and the parsers a valid empty string in place of an unset one.
const char* Text(const PoolString& text) { return text.IsSet() ? text.c_str() : ""; }

} // namespace

void SceneInst::Describe() {
  using reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("SlotSceneDataChanged", MakeObjectFunctor(&SceneInst::SlotSceneDataChanged));
  d.AddFunctor("SetVariable", MakeObjectFunctor(&SceneInst::SetVariable));
  d.AddFunctor("SetVariableReal", MakeObjectFunctor(&SceneInst::SetVariableReal));
  d.AddFunctor("GetVariable", MakeObjectFunctor(&SceneInst::GetVariable));
  d.AddFunctor("GetVariableAsFloat", MakeObjectFunctor(&SceneInst::GetVariableAsFloat));
  d.AddFunctor("IsVariable", MakeObjectFunctor(&SceneInst::IsVariable));
  d.AddFunctor("InitandIsVariable", MakeObjectFunctor(&SceneInst::InitandIsVariable));
  d.AddFunctor("IncrementVariable", MakeObjectFunctor(&SceneInst::IncrementVariable));
  d.AddFunctor("DecrementVariable", MakeObjectFunctor(&SceneInst::DecrementVariable));
  d.AddFunctor("PrintVariable", MakeObjectFunctor(&SceneInst::PrintVariable));
  d.AddFunctor("PrintVariables", MakeObjectFunctor(&SceneInst::PrintVariables));
  d.AddFunctor("QueueActivateEntity", MakeObjectFunctor(&SceneInst::QueueActivateEntity));
  d.AddFunctor("QueueDeactivateEntity", MakeObjectFunctor(&SceneInst::QueueDeactivateEntity));
}

void SceneInst::SetVariable(PoolString name, PoolString value) { mVariables[name] = value; }

void SceneInst::SetVariableReal(PoolString name, float value) {
  char text[16];
  // No decimals are kept: 2.7 is stored as "3", so GetVariableAsFloat then reads 3.
  std::snprintf(text, sizeof(text), "%.0f", double(value));
  SetVariable(name, AddPooledString(text));
}

PoolString SceneInst::GetVariable(PoolString name) const {
  auto it = mVariables.find(name);
  // A missing variable comes back as an unset string, which ReadAndStep relies on to detect it.
  return it == mVariables.end() ? PoolString() : it->second;
}

float SceneInst::GetVariableAsFloat(PoolString name) const {
  float value = 0.0f;
  auto it = mVariables.find(name);
  // Zero is returned both for a missing variable and for one holding 0; GetVariable tells them
  // apart.
  if (it == mVariables.end())
    return value;
  stream::StringInputStream input{PieceString(Text(it->second))};
  reflect::serialize::XMLDeserializer reader(input);
  reader.SetQuiet(true); // a value that is no number reads as 0, silently
  reader.Deserialize(value);
  return value;
}

bool SceneInst::IsVariable(PoolString name, PoolString value) const {
  // Compares text, not numbers: "1" does not match "1.0".
  return GetVariable(name) == value;
}

bool SceneInst::InitandIsVariable(PoolString name, PoolString value) {
  // A missing variable is stored as "0" before the comparison and stays in the map, so asking a
  // new name for "0" yields true.
  if (mVariables.find(name) == mVariables.end())
    SetVariable(name, AddPooledLiteral("0"));
  return IsVariable(name, value);
}

// Returns the stepped value as text without storing it: "4" with step 1 gives "5". An unset or
// non-numeric value counts as 0, giving "1" or "-1"; that branch looks only at the sign of step,
// which suits the steps of 1 and -1 passed here.
PoolString SceneInst::ReadAndStep(PoolString value, int step) {
  int number = 0;
  stream::StringInputStream input{PieceString(Text(value))};
  reflect::serialize::XMLDeserializer reader(input);
  reader.SetQuiet(true); // a value that is no number counts as absent, silently
  if (!value.IsSet() || !reader.Deserialize(number))
    return AddPooledString(step > 0 ? "1" : "-1");
  ResizableString text;
  {
    // The inner block ends the writer and its stream before text is read.
    stream::ResizableStringOutputStream output(text);
    reflect::serialize::XMLSerializer writer(output);
    writer.Serialize(number + step);
  }
  return AddPooledString(PieceString(text.c_str(), text.length()));
}

void SceneInst::IncrementVariable(PoolString name) {
  // Read, step, then store, so the first increment of a missing variable creates it as "1".
  SetVariable(name, ReadAndStep(GetVariable(name), 1));
}

void SceneInst::DecrementVariable(PoolString name) {
  SetVariable(name, ReadAndStep(GetVariable(name), -1));
}

void SceneInst::PrintVariable(PoolString name) {
  // Uses find because indexing the map would add the missing name.
  auto it = mVariables.find(name);
  if (it == mVariables.end())
    vixprintf("scene variable \"%s\" value does not exist\n", Text(name));
  else
    vixprintf("scene variable \"%s\" value is \"%s\"\n", Text(name), Text(it->second));
}

void SceneInst::PrintVariables() {
  vixprintf("scene variables:\n");
  for (auto& item : mVariables)
    vixprintf("  variable \"%s\" value is \"%s\"\n", Text(item.first), Text(item.second));
}

} // namespace vix::ent
