// Reflected classes with properties for the object and description tests.
#pragma once

#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

namespace vixtest {

// Two properties registered out of name order ("y" before "x").
class Point : public vix::rtti::RTTI<Point, vix::Object> {
public:
  static void Describe();
  int x = 0;
  int y = 0;
};

// Adds "z" and a float "w", and hides nothing.
class Point3 : public vix::rtti::RTTI<Point3, Point> {
public:
  static void Describe();
  int z = 0;
  float w = 0;
};

// No properties of its own; inherits Point's two.
class PlainPoint : public vix::rtti::RTTI<PlainPoint, Point> {};

// Registers its own "x", hiding Point's.
class ShadowPoint : public vix::rtti::RTTI<ShadowPoint, Point> {
public:
  static void Describe();
  int shadow_x = 0;
};

// Holds a reference to another object and a value.
class Holder : public vix::rtti::RTTI<Holder, vix::Object> {
public:
  static void Describe();
  vix::Object* target = nullptr;
  int value = 0;
};

// Records its hooks; the results of the hooks are set by the test.
class Hooked : public vix::rtti::RTTI<Hooked, vix::Object> {
public:
  static void Describe();
  bool PreSerialize(vix::reflect::ISerializer&) const override;
  bool PostSerialize(vix::reflect::ISerializer&) const override;
  bool PreDeserialize(vix::reflect::IDeserializer&) override;
  bool PostDeserialize(vix::reflect::IDeserializer&) override;

  int value = 0;
  bool pre_result = true;
  bool post_result = true;
  mutable int pre_calls = 0;
  mutable int post_calls = 0;
  int value_when_post = -1;
};

// A property that can be told to fail its reads and writes.
class Fragile : public vix::rtti::RTTI<Fragile, vix::Object> {
public:
  static void Describe();
  static bool sFailRead;
  static bool sFailWrite;
  int value = 0;
};

// Carries a signal member registered by position, a class annotation and a
// functor.
class Signalling : public vix::rtti::RTTI<Signalling, vix::Object> {
public:
  static void Describe();
  int before = 0;
  alignas(8) char changed[16] = {};
};

} // namespace vixtest
