#!/usr/bin/env bash
# Sets up a Debian 12 machine and runs every test headless: the unit suite, the fuzzers,
# the suite again under address and undefined-behaviour sanitizers, and the end-to-end
# scenarios against the real program under Xvfb, installing into a scratch prefix, and the
# Debian package built, linted, installed into a scratch root and purged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
jobs=${JOBS:-$(nproc)} # JOBS=n shares a busy machine
export QT_QPA_PLATFORM=offscreen

echo "== unit tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DTANABX_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e
# Root may write anywhere, so the read-only cases skip above; run them as an ordinary user
# (from a copy of the suite, since the checkout's folder may be closed to other users).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  echo "== read-only cases as an unprivileged user"
  scratch=$(mktemp -d)
  chmod 755 "$scratch"
  cp build/tests/tanabx_tests "$scratch/"
  mkdir -m 777 "$scratch/runtime"
  (cd "$scratch" && XDG_RUNTIME_DIR="$scratch/runtime" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups ./tanabx_tests --gtest_filter='*ReadOnly*')
  rm -rf "$scratch"
fi

if [ -f fuzz/run.sh ]; then
  echo "== fuzzers"
  bash fuzz/run.sh
fi

echo "== unit tests with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DTANABX_SANITIZE=ON -DTANABX_BENCH=OFF -DTANABX_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE e2e

echo "== install and uninstall"
bash packaging/check-install.sh build

# Lints the package when lintian is there, installs it into a scratch root as root.
if command -v dpkg-shlibdeps >/dev/null; then
  echo "== Debian package"
  bash packaging/check-package.sh build
fi

echo "== end-to-end"
ctest --test-dir build --output-on-failure --no-tests=error -L e2e
echo "All tests passed."
