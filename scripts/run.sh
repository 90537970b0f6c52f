#!/usr/bin/env bash
# Sets up a Debian 12 machine with what building and running need, builds Tanabx
# (Release, in a folder of its own, apart from the test build) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTANABX_BENCH=OFF
cmake --build build-release --target Tanabx
exec ./build-release/Tanabx "$@"
