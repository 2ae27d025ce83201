/*
 * Storage for the translator slot, null until initialize or the first constraint.
 */
#include "encodings/pbbdds.hh"

PbCons* PBBDDs::translator = nullptr;
