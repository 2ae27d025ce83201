#!/usr/bin/env bash
# Adds to a CUDF document (standard input, its request stanza last) a requested package
# whose only dependency is a choice of two new packages of installedsize 10^8 each, and
# writes the result to standard output: whatever else the solution holds, its size is
# dominated by one of the two, so the size levels carry one very heavy soft clause next
# to the document's light ones.
#   bench/heavy_alternative.sh < DOCUMENT > DOCUMENT-WITH-HEAVY-ALTERNATIVE
set -euo pipefail
awk '
  function stanzas() {
    print "package: heavy\nversion: 1\ndepends: heavy-a | heavy-b\n"
    print "package: heavy-a\nversion: 1\ninstalledsize: 100000000\n"
    print "package: heavy-b\nversion: 1\ninstalledsize: 100000000\n"
  }
  /^request:/ { stanzas(); in_request = 1; print; next }
  in_request && /^install: / { print $0 ", heavy"; installed = 1; next }
  in_request && /^$/ { if (!installed) print "install: heavy"; installed = 1 }
  { print }
  END {
    if (!in_request) { print "no request stanza" > "/dev/stderr"; exit 1 }
    if (!installed) print "install: heavy"
  }'
