#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tanabx and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTANABX_BENCH=OFF
cmake --build build --target Tanabx
exec ./build/Tanabx
