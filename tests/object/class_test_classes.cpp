/*
 * Defines the runtime class objects for the reflected test classes; all get a name except the
 * nameless one.
 */
#include "class_test_classes.h"

VIX_RTTI_IMPLEMENT(vixtest::TestRoot, "TestRoot");
VIX_RTTI_IMPLEMENT(vixtest::OtherRoot, "OtherRoot");
VIX_RTTI_IMPLEMENT(vixtest::TestBase, "TestBase");
VIX_RTTI_IMPLEMENT(vixtest::TestDerived, "TestDerived");
VIX_RTTI_IMPLEMENT(vixtest::TestAbstract, "TestAbstract");
VIX_RTTI_IMPLEMENT(vixtest::TestEvent, "TestEvent");
VIX_RTTI_IMPLEMENT_UNNAMED(vixtest::TestNameless);
