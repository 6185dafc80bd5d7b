// Object files from one form to the other: the file is read with the
// engine's object readers (".qsx" XML, ".qsb" binary) and its top-level
// object written with the writer of the output name's form.
#pragma once

#include <string>

namespace vixtools {

// True when the object was read and written; otherwise error says why.
// The forms follow the extensions, which must be ".qsx" or ".qsb".
bool ConvertObjectFile(const std::string& input, const std::string& output, std::string& error);

} // namespace vixtools
