#include "clauses/cl_id_manager.hh"

// Constant-initialised, so it is null before any dynamic initialiser can create a clause.
uint64_t* ClauseIdManager::instance = nullptr;
