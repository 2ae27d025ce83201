#!/usr/bin/env bash
# Installs everything zizuza2 needs to build and test, from Debian's packages.
set -euo pipefail
pkgs=(build-essential cmake bison clang libclang-rt-14-dev libgtest-dev libgmock-dev
      minisat cudf-tools aspcud sat4j default-jre-headless xz-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
