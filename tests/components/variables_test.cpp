// The variables component: start values, the ten script functions with
// their number forms and printed lines, and the lines of the "exit" entity.
#include "component_harness.h"

#include "common/components/control/Variables.h"
#include "vix/object/LoadObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

using comptest::CallFunction;
using comptest::CaptureOutput;
using comptest::EntityHarness;
using tolv::ent::VariablesComponentData;
using tolv::ent::VariablesComponentInst;
using vix::AddPooledString;
using vix::PoolString;

// A name that is absent and a name that holds a null value both show as "<null>". Where the
// difference matters, a test has to look in GetVariables().
std::string Show(PoolString value) { return value.IsSet() ? value.c_str() : "<null>"; }

class VariablesTest : public ::testing::Test {
protected:
  // Scene values must be in place before Add, because the component reads them while it is
  // constructed. Each call replaces mEntity and destroys the previous entity, so a pointer from an
  // earlier Make must not be used afterwards.
  VariablesComponentInst* Make(const char* entity = "actor") {
    mEntity = std::make_unique<EntityHarness>(entity);
    for (auto& [name, value] : mDescription)
      mEntity->SetDescriptionVariable(name.c_str(), value.c_str());
    return mEntity->Add<VariablesComponentInst>(mData);
  }
  // Adds an archetype default to the shared data. The tests do this before Make, since the
  // component takes its start values when it is built.
  void Default(const char* name, const char* value) {
    mData.GetVariableMap().insert(AddPooledString(name), AddPooledString(value));
  }

  // Declared before mEntity and so destroyed after it, which keeps the data alive as long as the
  // components built on it.
  VariablesComponentData mData;
  std::vector<std::pair<std::string, std::string>> mDescription;
  std::unique_ptr<EntityHarness> mEntity;
};

TEST_F(VariablesTest, DataClassAndFunctions) {
  EXPECT_EQ(vix::rtti::Class::FindClass(AddPooledString("VariablesComponentData")),
            VariablesComponentData::GetClassStatic());
  EXPECT_STREQ(mData.GetFamily().c_str(), "");
  ASSERT_NE(VariablesComponentData::GetClassStatic()->Description().FindProperty("VariableMap"), nullptr);
  std::vector<std::string> names = comptest::FunctionNames(VariablesComponentInst::GetClassStatic());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DecrementVariable", "FloatMe", "GetVariable", "GetVariableAsFloat",
                                             "IncrementVariable", "InitandIsVariable", "IsVariable",
                                             "PrintVariable", "PrintVariables", "SetVariable"}));
  VariablesComponentInst* vars = Make();
  // Notify has to accept a null event and answer that it was not handled.
  EXPECT_FALSE(vars->Notify(nullptr));
}

TEST_F(VariablesTest, SceneValuesOverrideArchetypeDefaultsAtConstructionAndStart) {
  Default("health", "3");
  Default("team", "red");
  // "health" is in both places and the scene's 5 wins over 3. "team" comes from the defaults alone
  // and "extra" from the scene alone, so the start values are the union of both.
  mDescription = {{"health", "5"}, {"extra", "x"}};
  VariablesComponentInst* own = Make("one");
  EXPECT_EQ(Show(own->GetVariable(AddPooledString("health"))), "5");
  EXPECT_EQ(Show(own->GetVariable(AddPooledString("team"))), "red");
  EXPECT_EQ(Show(own->GetVariable(AddPooledString("extra"))), "x");

  mDescription.clear();
  // Built by hand, not through Make, so that the first entity stays alive and "two" gets no scene
  // values. Both share mData: reading 3 and two variables here shows that the values of "one" were
  // not written back into the defaults.
  EntityHarness other("two");
  VariablesComponentInst* plain = other.Add<VariablesComponentInst>(mData);
  EXPECT_EQ(Show(plain->GetVariable(AddPooledString("health"))), "3");
  EXPECT_EQ(plain->GetVariables().size(), 2u);

  // Changes before the scene starts are lost at the start.
  own->SetVariable(AddPooledString("health"), AddPooledString("99"));
  own->SetVariable(AddPooledString("late"), AddPooledString("1"));
  // Start builds the variables again from defaults and scene values instead of merging into them.
  // That is why 99 falls back to 5 and "late" disappears.
  own->Start(&mEntity->GetScene(), vix::TMatrix4<float>());
  EXPECT_EQ(Show(own->GetVariable(AddPooledString("health"))), "5");
  EXPECT_EQ(Show(own->GetVariable(AddPooledString("late"))), "<null>");
}

// Stepping and reading as a float parse differently. A step needs the whole text to be an integer,
// apart from surrounding spaces, and otherwise counts from 0: "2.5" steps to 1, "  42  " to 43. A
// float read takes the leading number, so "12abc" gives 12. IsVariable compares texts, so "07" is
// not "7", and it does not create a missing name, while InitandIsVariable first sets it to the
// given value.
TEST_F(VariablesTest, FunctionsByTextTable) {
  Default("seven", "7");
  Default("letters", "abc");
  Default("half", "2.5");
  Default("exp", "1.5e2");
  Default("partial", "12abc");
  Default("empty", "");
  Default("max", "2147483647");
  Default("min", "-2147483648");
  Default("spaced", "  42  ");
  struct Case {
    const char* function;
    std::vector<const char*> arguments;
    // A text result comes in quotes, as in "\"7\"", while numbers and true or false come bare. A
    // function without a result gives an empty string.
    const char* result;  // as the XML form writes it
    const char* printed; // standard output
    // With a name here and a null value, the row expects "<null>" afterwards, which shows that the
    // call left the variable missing.
    const char* variable; // checked afterwards (null: none)
    const char* value;
  } cases[] = {
      {"IncrementVariable", {"seven"}, "", "Setting Entity Variable seven to 8\n", "seven", "8"},
      {"IncrementVariable", {"letters"}, "", "Setting Entity Variable letters to 1\n", "letters", "1"},
      {"IncrementVariable", {"half"}, "", "Setting Entity Variable half to 1\n", "half", "1"},
      {"IncrementVariable", {"absent1"}, "", "Setting Entity Variable absent1 to 1\n", "absent1", "1"},
      {"DecrementVariable", {"absent2"}, "", "Setting Entity Variable absent2 to -1\n", "absent2", "-1"},
      {"DecrementVariable", {"letters"}, "", "Setting Entity Variable letters to -1\n", "letters", "-1"},
      {"IncrementVariable", {"spaced"}, "", "Setting Entity Variable spaced to 43\n", "spaced", "43"},
      // At the 32-bit limits the step is computed in 64 bits.
      {"IncrementVariable", {"max"}, "", "Setting Entity Variable max to 2147483648\n", "max", "2147483648"},
      {"DecrementVariable", {"min"}, "", "Setting Entity Variable min to -2147483649\n", "min", "-2147483649"},
      {"GetVariableAsFloat", {"exp"}, "150", "", nullptr, nullptr},
      {"GetVariableAsFloat", {"partial"}, "12", "", nullptr, nullptr},
      {"GetVariableAsFloat", {"letters"}, "0", "", nullptr, nullptr},
      {"GetVariableAsFloat", {"empty"}, "0", "", nullptr, nullptr},
      {"GetVariableAsFloat", {"absent3"}, "0", "", nullptr, nullptr},
      {"FloatMe", {"3.25xyz"}, "3.25", "", nullptr, nullptr},
      {"FloatMe", {"-0.5"}, "-0.5", "", nullptr, nullptr},
      {"GetVariable", {"seven"}, "\"7\"", "", nullptr, nullptr},
      {"IsVariable", {"seven", "7"}, "true", "", nullptr, nullptr},
      {"IsVariable", {"seven", "07"}, "false", "", nullptr, nullptr},
      {"IsVariable", {"absent4", ""}, "false", "", "absent4", nullptr},
      {"IsVariable", {"absent4", "0"}, "false", "", "absent4", nullptr},
      {"InitandIsVariable", {"absent5", "0"}, "true", "", "absent5", "0"},
      {"InitandIsVariable", {"seven", "0"}, "false", "", "seven", "7"},
      {"SetVariable", {"new", "value"}, "", "", "new", "value"},
      {"PrintVariable", {"seven"}, "", "entity \"actor\" variable \"seven\" value is \"7\"\n", nullptr, nullptr},
      {"PrintVariable", {"absent6"}, "", "entity \"actor\" variable \"absent6\" value does not exist\n", nullptr,
       nullptr},
  };
  for (const Case& c : cases) {
    // A new component for every row undoes the steps of earlier rows: "seven" is 7 again after the
    // first row made it 8. The default entity name "actor" appears in the printed lines.
    VariablesComponentInst* vars = Make();
    SCOPED_TRACE(std::string(c.function) + " " + c.arguments[0]);
    std::string result;
    std::string printed = CaptureOutput([&] {
      // The argument list is written out for each count. A row with three arguments would match no
      // case and call nothing, so it needs a case of its own.
      switch (c.arguments.size()) {
      case 1: result = CallFunction(vars, c.function, {c.arguments[0]}); break;
      case 2: result = CallFunction(vars, c.function, {c.arguments[0], c.arguments[1]}); break;
      }
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(printed, c.printed);
    if (c.variable != nullptr) {
      EXPECT_EQ(Show(vars->GetVariable(AddPooledString(c.variable))), c.value ? c.value : "<null>");
    }
  }
}

TEST_F(VariablesTest, NullAndEmptyTextsDiffer) {
  VariablesComponentInst* vars = Make();
  PoolString name = AddPooledString("flag");
  // A missing variable compares equal to null but not to the empty text.
  EXPECT_TRUE(vars->IsVariable(name, PoolString()));
  EXPECT_FALSE(vars->IsVariable(name, AddPooledString("")));
  vars->SetVariable(name, PoolString());
  // Setting null stores an entry instead of erasing it. IsVariable answers the same before and
  // after, so only the count shows the difference.
  EXPECT_EQ(vars->GetVariables().count(name), 1u);
  EXPECT_TRUE(vars->IsVariable(name, PoolString()));
  EXPECT_FALSE(vars->IsVariable(name, AddPooledString("")));
  // A null value steps like a text that is not a number.
  std::string printed = CaptureOutput([&] { vars->IncrementVariable(name); });
  EXPECT_EQ(printed, "Setting Entity Variable flag to 1\n");
}

TEST_F(VariablesTest, PrintVariablesInTextOrder) {
  Default("b", "2");
  Default("a", "1");
  VariablesComponentInst* vars = Make();
  // Set last but printed first: the order is by character code, where "C" (67) comes before "a"
  // (97), and does not depend on when a variable was added.
  vars->SetVariable(AddPooledString("C"), AddPooledString("3"));
  EXPECT_EQ(CaptureOutput([&] { vars->PrintVariables(); }),
            "entity \"actor\" variables:\n"
            "  variable \"C\" value is \"3\"\n"
            "  variable \"a\" value is \"1\"\n"
            "  variable \"b\" value is \"2\"\n");
}

TEST_F(VariablesTest, ExitEntityPrintsItsLinesAtConstructionAndStart) {
  Default("target", "level2");
  // Both lines appear within Make, although it makes no Start call of its own. The entity name
  // "exit" is what turns them on.
  const std::string printed = CaptureOutput([&] { Make("exit"); });
  const std::string construct = "Construct on exit ", start = "Start on exit ";
  // The regex has to match the whole output, so nothing else may be printed, not even the "target"
  // variable. It is an ASSERT because the offsets below rely on exactly this shape.
  ASSERT_THAT(printed, testing::MatchesRegex(construct + "[0-9a-f]+\n" + start + "[0-9a-f]+\n"));
  // The same address both times.
  const size_t firstEnd = printed.find('\n'), second = firstEnd + 1 + start.size();
  // With a six-digit address the first newline is at 18 + 6 = 24 and the second address starts at
  // 24 + 1 + 14 = 39. The output is then 46 long, and 46 - 1 - 39 = 6 leaves out the last newline.
  EXPECT_EQ(printed.substr(construct.size(), firstEnd - construct.size()),
            printed.substr(second, printed.size() - 1 - second));
  EXPECT_EQ(CaptureOutput([&] { Make("other"); }), "");
}

TEST_F(VariablesTest, ArchetypeFileGivesTheDefaults) {
  std::unique_ptr<vix::Object> loaded(
      vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/components/variables.qsx").c_str()));
  auto* data = dynamic_cast<VariablesComponentData*>(loaded.get());
  // A failed cast gives null, and so does casting a null pointer, so this one check covers a file
  // that did not load and one that holds another class.
  ASSERT_NE(data, nullptr);
  EntityHarness entity("door");
  // The scene value is set before Add, as in Make, so it applies over whatever the file gives for
  // "locked".
  entity.SetDescriptionVariable("locked", "0");
  VariablesComponentInst* vars = entity.Add<VariablesComponentInst>(*data);
  EXPECT_EQ(Show(vars->GetVariable(AddPooledString("locked"))), "0");
  // Quotes, angle brackets, an ampersand and an apostrophe in the name must all come out of the
  // file as plain characters, without escapes.
  EXPECT_EQ(Show(vars->GetVariable(AddPooledString("it's"))), "a <quote> & \"more\"");
  EXPECT_FLOAT_EQ(vars->GetVariableAsFloat(AddPooledString("damage")), 12.5f);
}

} // namespace
