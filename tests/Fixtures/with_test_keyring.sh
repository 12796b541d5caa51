#!/bin/sh
# Runs a command beside a real Secret Service: gnome-keyring with an unlocked keyring of a throw-away
# password in a fresh home folder. Start it under dbus-run-session, which gives the private session
# bus and ends the keyring with it.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/keyrings"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring that --unlock makes is the default collection, so storing needs no prompt.
echo login > "$XDG_DATA_HOME/keyrings/default"
printf 'orvalix-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
# The daemon takes the Secret Service's bus name a moment after it returns; a request before that
# would have the bus start a second daemon, whose keyring is locked.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  tries=$((tries + 1))
  if [ "$tries" -ge 400 ]; then
    echo "gnome-keyring-daemon did not take the Secret Service's bus name within 20 s" >&2
    exit 1
  fi
  sleep 0.05
done
# Tests stop the daemon for a while to see what happens when the Secret Service does not answer.
ORVALIX_TEST_KEYRING_PID=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '/uint32/ { print $2 }')
export ORVALIX_TEST_KEYRING_PID
ORVALIX_TEST_SECRET_SERVICE=1 "$@"
