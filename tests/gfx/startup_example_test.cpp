// The README's start-up example is this program's own: it compiles here, and
// the README shows it word for word.
#include "startup_example.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StartupExample, TheReadmeShowsTheCompiledExample) {
  const std::string root = std::string(VIX_TEST_DATA_DIR) + "/../../";
  const std::string readme = ReadText(root + "README.md");
  const std::string example = ReadText(root + "tests/gfx/startup_example.h");
  ASSERT_FALSE(example.empty());
  // The README indents code by four spaces; the example's code starts at its
  // first #include.
  std::string indented;
  std::istringstream lines(example.substr(example.find("#include")));
  for (std::string line; std::getline(lines, line);)
    indented += (line.empty() ? "" : "    ") + line + "\n";
  EXPECT_NE(readme.find(indented), std::string::npos) << "README.md should show:\n" << indented;
  // Compiled here: the function exists with its signature.
  vix::lev2::GfxTarget* (*start)(const std::string&, void (*)(vix::lev2::GfxWindow*)) = &StartEngine;
  EXPECT_NE(start, nullptr);
}

} // namespace
