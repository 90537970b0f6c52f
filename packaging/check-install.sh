#!/usr/bin/env bash
# Installs a built tree into a temporary prefix (one with a blank in its name), checks
# what arrived, checks that the menu entry validates, names the installed program and opens
# entry files, that the type database knows the entry-file type, runs the uninstall target
# and checks that exactly those files are gone again: after the installed program has
# run and written its settings, the settings file is all that may stay.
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

cmake --build "$build" --target Tanabx tanabx_help >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    "opt/tanabx/Tanabx"
    "opt/tanabx/Tanabx.hlp"
    "bin/tanabx"
    "share/applications/tanabx.desktop"
    "share/mime/packages/tanabx.xml"
    "share/man/man1/tanabx.1.gz"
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
    "Exec=\"$prefix/opt/tanabx/Tanabx\" %f" "MimeType=application/x-tanabx;"; do
    grep -qxF "$line" "$desktop" || fail "the menu entry lacks the line $line"
done

# The file type, as the installed type database holds it: *.tbx, the program's icon, a
# Japanese comment; and the menu entry as the program for it.
mime="$prefix/share/mime"
if command -v update-mime-database >/dev/null; then
    grep -qxF "50:application/x-tanabx:*.tbx" "$mime/globs2" ||
        fail "the type database does not give *.tbx the entry-file type"
    grep -qxF "application/x-tanabx:tanabx" "$mime/icons" ||
        fail "the entry-file type does not have the program's icon"
    grep -qF '<comment xml:lang="ja">タナボックス登録データ</comment>' "$mime/application/x-tanabx.xml" ||
        fail "the entry-file type has no Japanese comment"
fi
if command -v update-desktop-database >/dev/null; then
    grep -qxF "application/x-tanabx=tanabx.desktop;" "$prefix/share/applications/mimeinfo.cache" ||
        fail "the menu entry is not listed as a program for entry files"
fi

# The installed program run once, in folders of its own, until it has written the
# settings beside it (its first value goes in under a lock).
home="$prefix/home"
mkdir -p "$home"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    "$prefix/opt/tanabx/Tanabx" >/dev/null 2>&1 &
program=$!
settings="$prefix/opt/tanabx/Tanabx.ini"
for _ in $(seq 600); do
    grep -qF '[Option]' "$settings" 2>/dev/null && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
grep -qF '[Option]' "$settings" || fail "the installed program wrote no settings"
rm -rf "$home"

installed=$(grep -c '' "$manifest")
cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$prefix" && find . -type f -o -type l)
[ "$left" = "./opt/tanabx/Tanabx.ini" ] || fail "left after uninstall besides the settings file: $left"
rm "$settings"
[ -z "$(ls -A "$prefix/opt/tanabx")" ] || fail "the program's folder holds more than its settings"

echo "install check passed: $installed files installed into a temporary prefix and removed again"
echo "  ${expected[*]}"
echo "  icons: $(echo $icons)"
