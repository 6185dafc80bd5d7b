// Checks that a class description registers script functions by name, each
// taking the given number of parameters.
#pragma once

#include "vix/reflect/Description.h"
#include "vix/reflect/IObjectFunctor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace vixtest {

inline void ExpectFunctors(const vix::reflect::Description& description, const std::map<std::string, int>& expected) {
  for (const auto& [name, parameters] : expected) {
    const vix::reflect::IObjectFunctor* functor = description.FindFunctor(name.c_str());
    ASSERT_NE(functor, nullptr) << name;
    std::unique_ptr<vix::reflect::IInvokation> call(functor->CreateInvokation());
    EXPECT_EQ(call->GetNumParameters(), parameters) << name;
  }
}

} // namespace vixtest
