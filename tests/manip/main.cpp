// The editor manipulator test program: class objects are initialised once before any
// test runs, as the program's entry point does.
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  vix::rtti::Class::InitializeClasses();
  return RUN_ALL_TESTS();
}
