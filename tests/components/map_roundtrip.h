// Round trips of component data through the object files' two forms, for the
// keyed tables ("map properties") the components keep. A component's tests
// add its own tables to the table of map_roundtrip_test.cpp.
#pragma once

#include "vix/object/Object.h"

#include <memory>
#include <string>

namespace maptest {

// The object written whole in the XML form, and in the binary form.
std::string WriteXml(const vix::Object& object);
std::string WriteBinary(const vix::Object& object);

// An object file read back. `object` is kept also when the read failed, so
// that tests can see what a failed read left; `printed` holds the reader's
// standard output.
struct ReadResult {
  std::unique_ptr<vix::Object> object;
  bool ok = false;
  std::string printed;
};
ReadResult ReadXml(const std::string& text);
ReadResult ReadBinary(const std::string& bytes);

// The text of one property's items in an XML object file: from its
// "<property name='...'" start tag to its "</property>".
std::string PropertyText(const std::string& xml, const char* property);

} // namespace maptest
