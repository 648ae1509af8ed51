#!/usr/bin/env bash
# Installs what is missing, builds, starts a private sound server and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

# The tests and their sound servers get a home of their own: nothing a test or a sound client
# writes there (a Save In default, a sound cookie) reaches the home of whoever runs them.
PW_TEST_HOME=$(mktemp -d /tmp/pw-test-home.XXXXXX)
export HOME="$PW_TEST_HOME" XDG_CONFIG_HOME="$PW_TEST_HOME/.config" XDG_DATA_HOME="$PW_TEST_HOME/.local/share" \
  XDG_CACHE_HOME="$PW_TEST_HOME/.cache"
source scripts/pulse-server.sh lib
# One server for each test that uses one at the same time (PW_SOUND_SERVERS in CMakeLists.txt).
trap 'pw_pulse_stop; rm -rf "$PW_TEST_HOME"' EXIT
pw_pulse_start 4
export PW_REQUIRE_AUDIO=1
export QT_QPA_PLATFORM=offscreen

# Every test program also runs whole, once, as one process (the tests labelled "whole"), so that
# a test that leaves the process changed for the next one fails. Those runs are for what one test
# leaves to the next, not for the disk, which each test's own run covers: their temporary folders
# go in memory where there is a memory file system that may be written, so that their synced saves
# do not wait on the disk beside the single tests' own.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  PW_WHOLE_TMPDIR=$(mktemp -d /dev/shm/pw-whole.XXXXXX)
  export PW_WHOLE_TMPDIR
  trap 'pw_pulse_stop; rm -rf "$PW_TEST_HOME" "$PW_WHOLE_TMPDIR"' EXIT
fi

cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
