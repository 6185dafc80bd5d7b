// Reflected classes for the XML object form tests, and helpers that write an
// object in that form and read one back.
#pragma once

#include "prop_test_classes.h"

#include "vix/math/vector.h"
#include "vix/object/Object.h"

#include <string>

namespace vixtest {

// Two vector properties, "Min" and "Max".
class XmlBox : public vix::rtti::RTTI<XmlBox, vix::Object> {
public:
  static void Describe();
  vix::TVector3<float> min;
  vix::TVector3<float> max;
};

// A count, a list of floats and a reference to another object.
class XmlNode : public vix::rtti::RTTI<XmlNode, vix::Object> {
public:
  static void Describe();
  int count = 0;
  vix::vector<float> list;
  vix::Object* other = nullptr;
};

// An object it owns ("Owned", deleted with it) and one it only names
// ("Named", never deleted by it).
class XmlHolder : public vix::rtti::RTTI<XmlHolder, vix::Object> {
public:
  static void Describe();
  ~XmlHolder() override { delete owned; }
  XmlHolder* owned = nullptr;
  vix::Object* named = nullptr;
};

// One text property.
class XmlLabel : public vix::rtti::RTTI<XmlLabel, vix::Object> {
public:
  static void Describe();
  std::string label;
};

// Writes each object in full through one XML writer; the text of all of them.
std::string WriteXml(const vix::Object& object);
std::string WriteXml(std::initializer_list<const vix::Object*> objects);
// Reads one object written in full through the object category; null on
// failure (the partly read object is destroyed). out, when given, receives
// what the reader printed.
vix::Object* ReadXml(const std::string& text, bool* result = nullptr, std::string* out = nullptr);

} // namespace vixtest
