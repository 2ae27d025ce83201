/*
 * Holds the default encoding choice and two fatal exits that flush their message before end_run.
 */
#include "encodings/pbenc.hh"

#include <cstdio>

#include "util/run_control.hh"

int32_t currentEnc = PB_ENC_BDD;

void tool_abort(const char* message) {
  fprintf(stderr, "ERROR: %s\n", message);
  fflush(stderr);
  end_run(5);
}

// Ends with code 1, where tool_abort uses 5.
void encoding_overflow() {
  fprintf(stderr, "ERROR! Too large constants encountered in constraint.\n");
  fflush(stderr);
  end_run(1);
}
