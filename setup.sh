#!/usr/bin/env bash
# Installs what the 32-bit build needs (toolchain and i386 libraries), clang-format 14, the font the demo
# archive's game font is drawn from, and clang with its libFuzzer and sanitizer runtimes for the fuzz build,
# and makes sure 32-bit programs run; quick when all is there.
set -euo pipefail
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
PKGS="cmake ninja-build ccache clang clang-format libclang-rt-dev g++ g++-multilib libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386 liblzo2-dev:i386 libsdl2-dev:i386 libpng-dev:i386 zlib1g-dev:i386 libfreetype-dev:i386 fonts-dejavu-extra"

missing() {
  local out=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out="$out $p"
  done
  echo "$out"
}

install() {
  echo "setup: installing$*"
  $SUDO dpkg --add-architecture i386
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "$@"
}

need=$(missing $PKGS)
[ -n "$need" ] && install $need

# Some kernels run no 32-bit x86 programs; there they run through qemu's user-mode emulator,
# registered with binfmt_misc so that the build, ctest and the cabinet run them as usual.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'int main(void){return 0;}' > "$probe/p.c"
gcc -m32 "$probe/p.c" -o "$probe/p"
if ! "$probe/p" 2>/dev/null; then
  need=$(missing qemu-user)
  [ -n "$need" ] && install $need
  bm=/proc/sys/fs/binfmt_misc
  [ -e $bm/register ] || $SUDO mount -t binfmt_misc binfmt_misc $bm
  if [ ! -e $bm/qemu-i386 ]; then
    echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
      | $SUDO tee $bm/register > /dev/null
  fi
  "$probe/p" || { echo "setup: this machine cannot run 32-bit x86 programs" >&2; exit 1; }
  echo "setup: 32-bit programs run through qemu-i386 on this machine"
fi
