#!/usr/bin/env bash
# Requests that install large meta-packages (a full desktop, a full TeX installation, an
# office suite, several at once), written over the universe of a sized real document: the
# whole archive with installedsize and its installation of about 800 packages. Each
# document keeps the universe, marks a few more packages installed (ones that conflict
# with what the meta-package pulls in, so they must go or force another choice) and gets
# a new request section. The documents are 41 MB each: they are written at benchmark time.
#   bench/meta_docs.sh OUT-DIR [SIZED-DOCUMENT]   (default the first sized-*.cudf.xz)
# writes OUT-DIR/meta-NAME.cudf for each document below and prints the paths written.
# A document whose packages are not all in the universe is skipped with a message.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:?usage: bench/meta_docs.sh OUT-DIR [SIZED-DOCUMENT]}"
real=../shared/bench/real
source_doc="${2:-}"
if [ -z "$source_doc" ]; then
  for source_doc in "$real"/sized-*.cudf.xz; do break; done
fi
[ -f "$source_doc" ] || { echo "no sized document in $real" >&2; exit 1; }
mkdir -p "$out"
universe="$out/universe.cudf"
# Everything before the request section (the preamble and every package stanza).
xz -dc "$source_doc" | awk '/^request:/ { exit } { print }' >"$universe"

# NAME|INSTALLED|REQUEST: INSTALLED lists package=version pairs marked installed, REQUEST
# the request's lines separated by ";". Package names carry the architecture.
#   kde: kde-full; jackd2's library conflicts with the libjack0 it pulls in, sudo-ldap
#        with sudo, the phonon backends with the null backend chosen under size criteria.
#   gnome: gnome; rdnssd and waagent conflict with network-manager; glib upgraded.
#   texlive: texlive-full; scalable-cyrfonts-tex conflicts with texlive-fonts-extra.
#   office: libreoffice; libreoffice-core-nogui conflicts with libreoffice-core.
#   all: the four at once, with every package above marked installed.
a=%3aamd64
kde_marks="libjack-jackd2-0$a=13979 sudo-ldap$a=13963 phonon4qt5-backend-vlc$a=6435"
gnome_marks="rdnssd$a=9917 waagent$a=18422"
texlive_marks="scalable-cyrfonts-tex$a=23392"
office_marks="libreoffice-core-nogui$a=30377"
documents=(
  "kde|$kde_marks|install: kde-full$a"
  "gnome|$gnome_marks|install: gnome$a;upgrade: libglib2.0-0$a"
  "texlive|$texlive_marks|install: texlive-full$a"
  "office|$office_marks|install: libreoffice$a"
  "all|$kde_marks $gnome_marks $texlive_marks $office_marks|install: kde-full$a, gnome$a, texlive-full$a, libreoffice$a"
)

for entry in "${documents[@]}"; do
  IFS='|' read -r name marks request <<<"$entry"
  doc="$out/meta-$name.cudf"
  # Marks an installed stanza by the pair; fails when a pair is not in the universe.
  if ! awk -v marks="$marks" -v request="$request" '
    BEGIN {
      n = split(marks, list, " ")
      for (i = 1; i <= n; ++i) want[list[i]] = 1
    }
    /^package: / { pkg = substr($0, 10); mark = 0 }
    /^version: / { if ((pkg "=" substr($0, 10)) in want) { mark = 1; found[pkg "=" substr($0, 10)] = 1 } }
    /^installed: / { if (mark) next }
    /^$/ { if (mark) print "installed: true"; mark = 0 }
    { print }
    END {
      if (mark) print "installed: true"
      for (p in want) if (!(p in found)) { print "missing " p > "/dev/stderr"; exit 1 }
      printf "\nrequest: 0.5\n"
      m = split(request, lines, ";")
      for (i = 1; i <= m; ++i) print lines[i]
      printf "\n"
    }' "$universe" >"$doc"; then
    echo "meta-$name: skipped, a package is not in $source_doc" >&2
    rm -f "$doc"
    continue
  fi
  echo "$doc"
done
rm -f "$universe"
