// Every test program removes, after each test and when it ends, the folder in
// which the processes it started for the test made their temporary folders
// (see TempFolder): a death test's child stops without its destructors, so
// its folders, and the ones it keeps for its whole run, are removed here.
// Compiled into each test program (nothing refers to it, so a library would
// never give it to the program).
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace {

void RemoveTheChildrensFolder() {
  if (::getpid() != vixtest::kTestProgramPid)
    return; // a child: the folder is its program's
  std::error_code ignored;
  std::filesystem::remove_all(vixtest::ChildrenFolder(::getpid()), ignored);
}

class ChildrenFolderRemover : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { RemoveTheChildrensFolder(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { RemoveTheChildrensFolder(); }
};

[[maybe_unused]] const bool kRemoverAdded =
    (::testing::UnitTest::GetInstance()->listeners().Append(new ChildrenFolderRemover), true);

} // namespace
