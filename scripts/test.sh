#!/usr/bin/env bash
# Installs what is missing, builds, starts a private sound server and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

source scripts/pulse-server.sh lib
pw_pulse_start
trap pw_pulse_stop EXIT
export PW_REQUIRE_AUDIO=1
export QT_QPA_PLATFORM=offscreen

cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
