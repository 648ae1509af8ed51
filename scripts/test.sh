#!/usr/bin/env bash
# Installs what is missing, builds, starts a private sound server and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

source scripts/pulse-server.sh lib
# One server for each test that uses one at the same time (PW_SOUND_SERVERS in CMakeLists.txt).
pw_pulse_start 4
trap pw_pulse_stop EXIT
export PW_REQUIRE_AUDIO=1
export QT_QPA_PLATFORM=offscreen

cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
