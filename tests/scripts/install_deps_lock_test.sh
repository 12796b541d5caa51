#!/usr/bin/env bash
# scripts/install-deps waits while another package installation holds the package manager's lock
# and then goes on; any other failure ends it at once. Run on a copy of the script with stand-ins
# for the package tools: every package counts as missing, nothing is installed.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/bin"
cp "$source_dir/scripts/install-deps" "$work/scripts/install-deps"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# apt-get fails with the error in $work/errors for the calls counted in $work/failing, then succeeds.
cat >"$work/bin/apt-get" <<STANDIN
#!/bin/bash
echo "\$*" >>"$work/calls"
failing=\$(cat "$work/failing")
[ "\$failing" -gt 0 ] || exit 0
echo \$((failing - 1)) >"$work/failing"
cat "$work/errors" >&2
exit 100
STANDIN
chmod +x "$work/bin/"*

failures=0
# expect ERROR FAILING_CALLS EXPECTED_STATUS EXPECTED_CALLS
expect() {
  echo "$1" >"$work/errors"
  echo "$2" >"$work/failing"
  rm -f "$work/calls"
  local status=0
  PATH="$work/bin:$PATH" "$work/scripts/install-deps" >/dev/null 2>&1 || status=$?
  if [[ "$status" != "$3" || "$(wc -l <"$work/calls")" != "$4" ]]; then
    echo "after '$1' $2 times: exit code $status, apt-get called $(wc -l <"$work/calls") times" >&2
    failures=$((failures + 1))
  fi
}

expect "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" 1 0 3
expect "E: Unable to lock directory /var/lib/apt/lists/" 1 0 3
expect "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease" 1 1 1
exit $((failures > 0))
