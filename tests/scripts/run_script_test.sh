#!/usr/bin/env bash
# scripts/run builds the program alone (not the tests), saying so in one line, and starts it on the
# user's data folder, outside the build folder, letting a -rootfolder of the caller's come after
# it. Run on a copy of the script whose installer, build and program are stand-ins: nothing is
# installed, built or shown.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/scripts" "$work/checkout/build/src" "$work/home"
cp "$source_dir/scripts/run" "$work/checkout/scripts/run"
printf '#!/bin/sh\n' >"$work/checkout/scripts/install-deps"
printf '#!/bin/sh\nprintf "%%s|" "$@" >"%s/build-arguments"\n' "$work" >"$work/checkout/scripts/build"
printf '#!/bin/sh\nprintf "%%s|" "$@" >"%s/arguments"\n' "$work" >"$work/checkout/build/src/orvalix"
chmod +x "$work/checkout/scripts/"* "$work/checkout/build/src/orvalix"

failures=0
# fail MESSAGE
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

said="$(HOME="$work/home" "$work/checkout/scripts/run")"
[[ "$(cat "$work/build-arguments")" == "build|--target|orvalix|" ]] ||
  fail "builds '$(cat "$work/build-arguments")' instead of the program alone"
[[ "$said" == "Building Orvalix "* && "$said" != *$'\n'* ]] || fail "says '$said' instead of one line that it builds"

# expect DATA_HOME_SETTING EXPECTED_ARGUMENTS [ARGUMENTS...]
expect() {
  local data_home="$1" expected="$2"
  shift 2
  rm -f "$work/arguments"
  HOME="$work/home" XDG_DATA_HOME="$data_home" "$work/checkout/scripts/run" "$@" >/dev/null
  local got
  got="$(cat "$work/arguments")"
  [[ "$got" == "$expected" ]] || fail "XDG_DATA_HOME='$data_home' $*: expected '$expected', got '$got'"
}

expect "" "-rootfolder|$work/home/.local/share/Tessaline/Orvaleth/|"
expect "$work/data" "-rootfolder|$work/data/Tessaline/Orvaleth/|"
expect "relative/data" "-rootfolder|$work/home/.local/share/Tessaline/Orvaleth/|"
expect "" "-rootfolder|$work/home/.local/share/Tessaline/Orvaleth/|-rootfolder|/elsewhere|" -rootfolder /elsewhere
exit $((failures > 0))
