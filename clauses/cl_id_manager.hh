// Process-wide clause ids: 1, 2, 3, ... in the order clause objects are created.
// Ids are never reused, also after a clause has been deleted, so sorting by id gives
// a creation order that is the same from run to run (used under --determ).
#pragma once

#include <cstdint>

class ClauseIdManager {
public:
  // The counter cell: the id the next clause takes. Created with 1 by the first clause
  // construction, never reset or freed. Null before any clause exists.
  static uint64_t* instance;

  // Takes the next id and advances the counter.
  static uint64_t next_id() {
    if (instance == nullptr) instance = new uint64_t(1);
    return (*instance)++;
  }

  // The id the next clause will take, without taking it.
  static uint64_t peek_id() { return instance == nullptr ? 1 : *instance; }
};
