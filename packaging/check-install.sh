#!/usr/bin/env bash
# Installs a built tree into a temporary prefix (one with a blank in its name), checks
# what arrived, checks that the menu entry validates and names the installed program,
# runs the uninstall target and checks that exactly those files are gone again.
#
#   bash packaging/check-install.sh [build-folder]      (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tanabx install.XXXXXX")
manifest="$build/install_manifest.txt"
saved=""
cleanup() {
    rm -rf "$prefix"
    # A real install's manifest is put back, so that its uninstall still works.
    if [ -n "$saved" ]; then mv "$saved" "$manifest"; fi
}
trap cleanup EXIT
if [ -f "$manifest" ]; then
    saved=$(mktemp)
    cp "$manifest" "$saved"
fi
fail() { echo "install check FAILED: $*" >&2; exit 1; }

cmake --build "$build" --target Tanabx >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    "opt/tanabx/Tanabx"
    "bin/tanabx"
    "share/applications/tanabx.desktop"
)
for f in "${expected[@]}"; do
    [ -e "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/opt/tanabx/Tanabx" ] || fail "the program is not executable"
[ "$(readlink -f "$prefix/bin/tanabx")" = "$(readlink -f "$prefix/opt/tanabx/Tanabx")" ] ||
    fail "bin/tanabx does not lead to the program"
icons=$(cd "$prefix/share/icons/hicolor" 2>/dev/null && ls -d */apps/tanabx.* 2>/dev/null || true)
[ -n "$icons" ] || fail "no application icon was installed"
for icon in $icons; do
    size=${icon%%/*}
    [ "$size" = scalable ] && continue
    actual=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/$icon" 2>/dev/null || echo "?")
    [ "$actual" = "$size" ] || fail "$icon is $actual, not $size"
done

desktop="$prefix/share/applications/tanabx.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the menu entry does not validate"
fi
for line in "Name=Tanabx" "Name[ja]=タナボックス" "Icon=tanabx" "Categories=Utility;" \
    "Exec=\"$prefix/opt/tanabx/Tanabx\""; do
    grep -qxF "$line" "$desktop" || fail "the menu entry lacks the line $line"
done

installed=$(grep -c '' "$manifest")
cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$prefix" && find . -type f -o -type l)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$prefix/opt/tanabx" ] || fail "the program's folder is left after uninstall"

echo "install check passed: $installed files installed into a temporary prefix and removed again"
echo "  ${expected[*]}"
echo "  icons: $(echo $icons)"
