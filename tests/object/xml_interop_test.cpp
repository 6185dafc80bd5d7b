// One object file as four common XML tools write it again (tests/data/interop,
// made by its make.py): lxml, xmllint (plain and formatted) and ElementTree
// leave every double quote of element text raw, minidom escapes each one.
// Every form loads whole, without a complaint, with the values of the source.
#include "prop_test_classes.h"
#include "testing/test_data_dir.h"
#include "xml_test_classes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XmlInterop, FilesWrittenByXmlToolsReadAsTheyMeanThem) {
  vixtest::InitializeClassesOnce();
  for (const char* form : {"source", "lxml", "xmllint", "xmllint_format", "minidom", "minidom_pretty",
                           "elementtree"}) {
    SCOPED_TRACE(form);
    const std::string text = ReadFile(std::string(VIX_TEST_DATA_DIR) + "/interop/" + form + ".qsx");
    ASSERT_FALSE(text.empty());
    bool result = false;
    std::string printed;
    std::unique_ptr<vix::Object> object(vixtest::ReadXml(text, &result, &printed));
    EXPECT_TRUE(result) << printed;
    EXPECT_EQ(printed.find("ERROR: "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("WARNING: "), std::string::npos) << printed;
    auto* sequences = dynamic_cast<vixtest::Sequences*>(object.get());
    ASSERT_NE(sequences, nullptr) << printed;
    std::vector<std::string> names;
    for (const auto& name : sequences->names)
      names.push_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"say \"hi\" now", "5\" nails", "\"quoted\""}));
    ASSERT_EQ(sequences->objects.size(), 2u);
    auto* maps = dynamic_cast<vixtest::Maps*>(sequences->objects[0]);
    auto* scalars = dynamic_cast<vixtest::Scalars*>(sequences->objects[1]);
    ASSERT_NE(maps, nullptr);
    ASSERT_NE(scalars, nullptr);
    std::map<std::string, std::string> multi;
    for (const auto& [key, value] : maps->multi)
      multi.emplace(key.c_str(), value.c_str());
    EXPECT_EQ(multi, (std::map<std::string, std::string>{{"it's \"a\"", "the \"b\" side"}, {"plain", "<tag> & \""}}));
    EXPECT_EQ(std::string(scalars->pooled.c_str()), "a <tag> & a \"quote\"");
    EXPECT_EQ(scalars->i, 7);
    EXPECT_EQ(scalars->ref, maps);
    delete maps;
    delete scalars;
  }
}

} // namespace
