// What a whole read leaves to its caller: the reader's own objects, written
// in place for a property that names them and never deletes them (an
// archetype written where a spawn description names it), which no holder
// took. In the game they live with their file's asset; a target frees them
// once everything read is gone, so that the leak checker sees any other
// object a read leaves behind.
#pragma once

#include <cstddef>

namespace vixfuzz {

template <typename Reader> void FreeReadersOwn(const Reader& reader) {
  for (size_t position = 0; position < reader.Objects().size(); ++position)
    if (reader.Objects().IsReaders(position))
      delete reader.Objects()[position];
}

} // namespace vixfuzz
