// The variable-id allocator shared by the encoder, the back ends and the engines.
// A new variable is ++top_id; ids start at 1 and are dense. Engines work on copies
// and hand the largest top_id back after each level.
#pragma once

#include <cstdint>

class IDManager {
public:
  virtual ~IDManager() {}

  uint64_t top_id = 0;  // largest variable id handed out so far
};
