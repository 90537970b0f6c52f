#!/usr/bin/env bash
# Installs the Debian packages Tanabx needs, when missing.
#
#   bash scripts/setup.sh          what building and running the program need
#   bash scripts/setup.sh --test   that, and what the tests add
set -euo pipefail

# Building and running.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libglib2.0-dev libpng-dev
  qt6-translations-l10n fonts-ipafont-gothic
  adwaita-icon-theme hicolor-icon-theme libqt6svg6 qt6-wayland
  shared-mime-info xdg-utils desktop-file-utils
)
# What the tests add: GoogleTest, Google Benchmark, clang for the fuzzers and sanitizers,
# an X server and the tools that drive the program from outside, four window managers
# (the placement scenarios run under each), a Wayland compositor, an SVG-only icon theme,
# FUSE for a file system that stalls, Xlib for the window-manager ping (with XTest and
# XDamage for the benchmarks timed through X), AT-SPI for what a
# screen reader reads, a Japanese input method (ibus with Anthy, whose engine runs on the
# system's Python and its gi), the Debian package's tools.
test_packages=(
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick dbus openbox xfwm4 icewm fluxbox weston breeze-icon-theme fuse3 python3-fusepy
  libx11-dev libxtst-dev libxdamage-dev python3-pyatspi at-spi2-core dpkg-dev lintian
  ibus ibus-anthy python3-gi
)

packages=("${run_packages[@]}")
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
