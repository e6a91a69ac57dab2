#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (the compiler and build tools, the libraries, clang-format
# 14, the font the demo archive's game font is drawn from, and clang with its libFuzzer and sanitizer runtimes
# for the fuzz build), all for the machine's own architecture; quick when all is there.
set -euo pipefail
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
PKGS="cmake ninja-build ccache clang clang-format libclang-rt-dev g++ libgtest-dev libgmock-dev libbenchmark-dev liblzo2-dev libsdl2-dev libpng-dev zlib1g-dev libfreetype-dev fonts-dejavu-extra"

missing() {
  local out=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out="$out $p"
  done
  echo "$out"
}

need=$(missing $PKGS)
if [ -n "$need" ]; then
  echo "setup: installing$need"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $need
fi
