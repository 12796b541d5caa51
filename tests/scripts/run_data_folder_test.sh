#!/usr/bin/env bash
# scripts/run starts the program on the user's data folder, outside the build folder, and lets a
# -rootfolder of the caller's come after it. Run on a copy of the script whose installer, build
# and program are stand-ins: nothing is installed, built or shown.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/scripts" "$work/checkout/build/src" "$work/home"
cp "$source_dir/scripts/run" "$work/checkout/scripts/run"
printf '#!/bin/sh\n' >"$work/checkout/scripts/install-deps"
printf '#!/bin/sh\n' >"$work/checkout/scripts/build"
printf '#!/bin/sh\nprintf "%%s|" "$@" >"%s/arguments"\n' "$work" >"$work/checkout/build/src/orvalix"
chmod +x "$work/checkout/scripts/"* "$work/checkout/build/src/orvalix"

failures=0
# expect DATA_HOME_SETTING EXPECTED_ARGUMENTS [ARGUMENTS...]
expect() {
  local data_home="$1" expected="$2"
  shift 2
  rm -f "$work/arguments"
  HOME="$work/home" XDG_DATA_HOME="$data_home" "$work/checkout/scripts/run" "$@"
  local got
  got="$(cat "$work/arguments")"
  if [[ "$got" != "$expected" ]]; then
    echo "XDG_DATA_HOME='$data_home' $*: expected '$expected', got '$got'" >&2
    failures=$((failures + 1))
  fi
}

expect "" "-rootfolder|$work/home/.local/share/Tessaline/Orvaleth/|"
expect "$work/data" "-rootfolder|$work/data/Tessaline/Orvaleth/|"
expect "relative/data" "-rootfolder|$work/home/.local/share/Tessaline/Orvaleth/|"
expect "" "-rootfolder|$work/home/.local/share/Tessaline/Orvaleth/|-rootfolder|/elsewhere|" -rootfolder /elsewhere
exit $((failures > 0))
