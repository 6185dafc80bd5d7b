// The frame shared by the description tools: "<tool> <description> <output>"
// reads the description, builds the file and writes it; errors go to
// standard error as "ERROR: " lines with exit code 1 (2 for bad usage).
#pragma once

#include "chunk_writer.h"

#include <functional>
#include <istream>
#include <string>

namespace vixtools {

using BuildFromDescription = std::function<bool(std::istream& in, ChunkWriter::Bytes& out, std::string& error)>;

int RunDescriptionTool(int argc, char** argv, const char* tool, const BuildFromDescription& build);

} // namespace vixtools
