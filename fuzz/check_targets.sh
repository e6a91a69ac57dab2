#!/usr/bin/env bash
# Lists the parsers of outside input (source files that read files, datagrams, serial bytes, archive objects,
# record files or command lines, or define a function the object loader hands objects to) and fails when one
# is in no line of targets.txt, or when a target's file is missing. Files that only move outside bytes on,
# unread, are listed below instead.
set -euo pipefail
cd "$(dirname "$0")/.."

# What reading outside bytes looks like in this code.
readers='\bfread\(|\bfgets\(|\bfscanf\(|recvfrom\(|\bifstream\b|\bistringstream\b|\bgetline\('
readers+='|xfile_fread\(|xfile_LoadRawFromDisk\(|r2file_ReadRaw\(|obsys_Load[A-Za-z0-9]*\(|gametag_ReadGameTagFile\('
readers+='|network_Receive\(|nvram2_Read[A-Za-z]*\(|UART_DATA|\bargv\b'

# Files that read outside bytes but parse nothing of them: file, reason.
moves_only=(
  "platform/net/net_bsd.cpp" # the socket driver hands datagrams to the transport unread
  "vornt/sound/stream.cpp"         # the streaming ring reads a file ahead for its reader, unread
  "gamecore/game/linkbot_main.cpp" # a test program's command line, set by the tests that start it
  "gamecore/game/selectbot_main.cpp" # a test program's command line, set by the test that starts it
  "tools/r2dump_main.cpp"     # the checker's command line is a path; the checker has its own target
  "cabinet/archive_install.cpp" # copies the archive onto drive C: byte for byte, reading none of it
  "vornt/engine3d/light_glow.cpp"        # asks the object loader for the glow card's texture, which texture memory reads
  "vornt/engine3d/shadow.cpp"            # asks the object loader for a caster's shadow texture, which texture memory reads
  "gamecore/track/cardanim.cpp"   # asks the object loader for the cards' frame textures, which texture memory reads
  "tools/truckgen_predict.cpp"  # hands objects the builder wrote itself to the game's loaders, which have targets
  "tools/demogen.cpp"           # the leaders' drive: objects the builder wrote itself, to the game's loaders
  "gamecore/race/racer.cpp"       # asks the object loader for a truck's chrome texture, which texture memory reads
  "gamecore/race/racer_modes.cpp" # asks it for the tag texture and the flag frames, handed on unread
  "gamecore/track/truckpup.cpp"   # asks the object loader for the flame meshes, which the mesh loader checks
  "gamecore/race/aixplode.cpp"    # asks the object loader for the part meshes, which the mesh loader checks
  "gamecore/physics/physics_tireeffects.cpp" # asks it for the flame trail's frame textures, handed on unread
)

fail=0
declare -A covered
while IFS='|' read -r name libs files; do
  name=$(echo "$name" | xargs)
  [ -z "$name" ] && continue
  if [ ! -f "fuzz/$name.cpp" ]; then
    echo "check_targets: target $name has no fuzz/$name.cpp"
    fail=1
  fi
  for f in $files; do
    [ -f "$f" ] || { echo "check_targets: target $name names $f, which does not exist"; fail=1; }
    covered[$f]=$name
  done
done < <(grep -E '^[a-z]' fuzz/targets.txt)
for f in "${moves_only[@]}"; do
  covered[$f]="(moves bytes only)"
done

# The product's source files (tests, test helpers, benchmarks and the targets themselves aside): from git in a
# clone, new files included, else from the folders (build folders left out).
sources() {
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard '*.cpp'
  else
    find . -name '*.cpp' -not -path './build*' | sed 's|^\./||'
  fi | grep -vE '(^|/)tests/|^testsupport/|^bench/|^fuzz/' | sort
}
mapfile -t sources < <(sources)

# The object loader hands archive objects on through its hooks (texture images, meshes, plant packages): the
# files that define a function installed as one read outside bytes too.
hooked() {
  local fn
  grep -hoE 'Obsys_Hooks\.pfn[A-Za-z]+ *= *[A-Za-z_][A-Za-z0-9_]*' "${sources[@]}" | sed 's/.*= *//' | sort -u |
    while read -r fn; do
      grep -lE "^[A-Za-z].*[ *]$fn\(" "${sources[@]}" || true
    done
}

count=0
while read -r f; do
  count=$((count + 1))
  if [ -z "${covered[$f]:-}" ]; then
    echo "check_targets: $f reads outside bytes and has no fuzz target: add fuzz/<name>.cpp and a line in fuzz/targets.txt"
    fail=1
  else
    echo "check_targets: $f -> ${covered[$f]}"
  fi
done < <({
  grep -lE "$readers" "${sources[@]}" || true
  hooked
} | sort -u)

[ "$fail" -eq 0 ] && echo "check_targets: $count parsers of outside input, each with a fuzz target"
exit "$fail"
