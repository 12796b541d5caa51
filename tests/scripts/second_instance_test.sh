#!/usr/bin/env bash
# A second start while the program runs says on stderr, in one line, that Orvalix already runs and
# that its window was brought to the front, ends with exit code 0 and leaves no settings file in a
# data folder of its own. Both run offscreen, with a runtime folder of the test's own so that the
# single-instance socket meets no other run.
set -euo pipefail
program="$1"
work="$(mktemp -d)"
first=""
cleanup() {
  [[ -n "$first" ]] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/run"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
socket="$work/run/com.tessaline.orvaleth-$(id -u)"

"$program" -rootfolder "$work/first" &
first=$!
for _ in $(seq 300); do  # up to 30 s on a loaded machine; on as soon as the first one listens
  [[ -S "$socket" ]] && break
  kill -0 "$first" 2>/dev/null || { echo "the first instance ended at start" >&2; exit 1; }
  sleep 0.1
done
[[ -S "$socket" ]] || { echo "the first instance does not listen on $socket" >&2; exit 1; }

failures=0
status=0
"$program" -rootfolder "$work/second" 2>"$work/stderr" || status=$?
if [[ $status -ne 0 ]]; then
  echo "the second start ended with exit code $status" >&2
  failures=$((failures + 1))
fi
if [[ "$(cat "$work/stderr")" != "Orvalix is already running: its window was brought to the front." ]]; then
  echo "the second start said: $(cat "$work/stderr")" >&2
  failures=$((failures + 1))
fi
if [[ -e "$work/second/Orvalix.ini" ]]; then
  echo "the second start left a settings file in its new data folder" >&2
  failures=$((failures + 1))
fi
if ! kill -0 "$first" 2>/dev/null; then
  echo "the first instance ended" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
