// The readable description the chunkwrite tool turns into a chunk file:
//
//   # a comment
//   type nav                 the file-type name
//   raw                      instead of type and chunks: the items alone,
//                            without the container (no str items)
//   chunk data               starts a chunk (no items: a chunk of length 0)
//   i32 1 -2 0x10            32-bit integers
//   f32 1.5 -0.25            32-bit floats
//   str header               the string-table offset of a text, as an i32
//   bytes 01 ff 7f           single bytes in hexadecimal
//   text Hello world         the rest of the line and a terminating zero
//   chars intro              the rest of the line, without a terminator
#pragma once

#include "chunk_writer.h"

#include <istream>
#include <string>

namespace vixtools {

// Fills the writer from the description; false with a message naming the
// line when a line cannot be understood.
bool ParseDescription(std::istream& in, ChunkWriter& writer, std::string& error);

} // namespace vixtools
