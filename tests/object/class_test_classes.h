// Reflected classes shared by the object-model tests.
#pragma once

#include "vix/object/Event.h"
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

namespace vixtest {

// A plain castable root and an unrelated one, with plain class objects.
class TestRoot : public vix::rtti::RTTI<TestRoot, vix::rtti::ICastable, vix::rtti::DefaultPolicy,
                                        vix::rtti::Class> {};
class OtherRoot : public vix::rtti::RTTI<OtherRoot, vix::rtti::ICastable,
                                         vix::rtti::DefaultPolicy, vix::rtti::Class> {};

class TestBase : public vix::rtti::RTTI<TestBase, vix::Object> {
public:
  int miBase = 0;
};
class TestDerived : public vix::rtti::RTTI<TestDerived, TestBase> {
public:
  int miDerived = 0;
};
class TestAbstract : public vix::rtti::RTTI<TestAbstract, vix::Object, vix::rtti::AbstractPolicy> {};
class TestEvent : public vix::rtti::RTTI<TestEvent, vix::event::Event> {};
// Registered without initialiser: nameless, no factory.
class TestNameless : public vix::rtti::RTTI<TestNameless, vix::Object> {};

} // namespace vixtest
