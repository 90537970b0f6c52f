#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it: what it holds and depends on,
# lintian (when installed) with no errors, and then, when run as root, installs it into a
# scratch root with a dpkg database of its own: what dpkg lists is there, the menu
# entry and the type database name the program for entry files, an ordinary user's
# settings go to ~/.config/Tanabx/ while root's go beside the program, and purging the
# package leaves nothing behind, root's settings included.
#
#   bash packaging/check-package.sh [build-folder]      (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
fail() { echo "package check FAILED: $*" >&2; exit 1; }

version=$(sed -n 's/^project(Tanabx VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
deb="$build/tanabx_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
if ! out=$(cmake --build "$build" --target package 2>&1); then
    echo "$out" >&2
    fail "the package target failed"
fi
[ -f "$deb" ] || fail "the package target made no $(basename "$deb")"

# What the package holds, each with its mode, and the command's link.
contents=$(dpkg-deb --contents "$deb" | awk '{ print $1, substr($0, index($0, "./")) }')
expected=(
    "-rwxr-xr-x ./usr/lib/tanabx/Tanabx"
    "-rw-r--r-- ./usr/lib/tanabx/Tanabx.hlp"
    "lrwxrwxrwx ./usr/bin/tanabx -> ../lib/tanabx/Tanabx"
    "-rw-r--r-- ./usr/share/applications/tanabx.desktop"
    "-rw-r--r-- ./usr/share/mime/packages/tanabx.xml"
    "-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/tanabx.png"
    "-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/tanabx.png"
    "-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/tanabx.png"
    "-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/tanabx.png"
    "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/tanabx.svg"
    "-rw-r--r-- ./usr/share/man/man1/tanabx.1.gz"
    "-rw-r--r-- ./usr/share/doc/tanabx/copyright"
    "-rw-r--r-- ./usr/share/doc/tanabx/changelog.gz"
)
for line in "${expected[@]}"; do
    grep -qxF -e "$line" <<<"$contents" || fail "the package lacks $line; it holds:
$contents"
done
unexpected=$(grep -v '^d' <<<"$contents" | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$unexpected" ] || fail "the package holds more than it should: $unexpected"
odd_folders=$(grep '^d' <<<"$contents" | grep -v '^drwxr-xr-x ' || true)
[ -z "$odd_folders" ] || fail "folders not 0755: $odd_folders"

# Its fields: the name and version, the libraries dpkg-shlibdeps found beside the named
# run-time needs, and the script that clears the program's folder.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tanabx ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package has version $(field Version), not $version"
depends=$(field Depends)
for need in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libglib2.0-0 libpng16-16 \
    fonts-ipafont-gothic adwaita-icon-theme hicolor-icon-theme libqt6svg6 xdg-utils \
    shared-mime-info desktop-file-utils; do
    grep -qE "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
dpkg-deb --control "$deb" "$scratch/control"
[ "$(stat -c %a "$scratch/control/postrm" 2>/dev/null)" = 755 ] ||
    fail "the package has no postrm of mode 0755"

# The program as packaged: stripped of its symbols and debugging sections.
dpkg-deb --extract "$deb" "$scratch/contents"
if readelf -S --wide "$scratch/contents/usr/lib/tanabx/Tanabx" | grep -qE ' \.(symtab|debug_[a-z]+) '; then
    fail "the packaged program is not stripped"
fi
gzip -dc "$scratch/contents/usr/share/doc/tanabx/changelog.gz" | head -n 1 |
    grep -qF "tanabx ($version)" || fail "the changelog does not begin with version $version"

# The menu entry starts the installed program with the file it is given, for entry files;
# the type it names is the one of *.tbx, as the desktop's caches have them once the
# triggers of shared-mime-info and desktop-file-utils have run (built here on a copy).
desktop="$scratch/contents/usr/share/applications/tanabx.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the menu entry does not validate"
fi
for line in "Exec=/usr/lib/tanabx/Tanabx %f" "MimeType=application/x-tanabx;" "Icon=tanabx"; do
    grep -qxF "$line" "$desktop" || fail "the menu entry lacks the line $line"
done
if command -v update-mime-database >/dev/null && command -v update-desktop-database >/dev/null; then
    mkdir -p "$scratch/caches/mime" "$scratch/caches/applications"
    cp -r "$scratch/contents/usr/share/mime/packages" "$scratch/caches/mime/"
    cp "$desktop" "$scratch/caches/applications/"
    XDG_DATA_DIRS="$scratch/caches" update-mime-database "$scratch/caches/mime"
    update-desktop-database "$scratch/caches/applications"
    grep -qxF "50:application/x-tanabx:*.tbx" "$scratch/caches/mime/globs2" ||
        fail "the type database does not give *.tbx the entry-file type"
    grep -qxF "application/x-tanabx=tanabx.desktop;" "$scratch/caches/applications/mimeinfo.cache" ||
        fail "the menu entry is not listed as a program for entry files"
fi

if command -v lintian >/dev/null; then
    echo "lintian $(basename "$deb"):"
    # Warnings and notes are shown; an error fails the check.
    if ! tags=$(lintian --fail-on error --info --tag-display-limit 0 "$deb" 2>/dev/null); then
        echo "$tags" >&2
        fail "lintian reports errors"
    fi
    echo "${tags:-no errors, no warnings}" | sed 's/^/  /'
else
    echo "lintian is not installed: the package is not linted"
fi

# Installing gives the files to root, so only root installs, into a scratch root.
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "package check passed: $(basename "$deb") built and checked; not root: not installed"
    exit 0
fi

sysroot="$scratch/root"
mkdir -p "$sysroot/var/lib/dpkg/info" "$sysroot/var/lib/dpkg/updates"
touch "$sysroot/var/lib/dpkg/status"
# The scratch root holds none of the packages this one depends on, nor a shell to run its
# script in: those are forced, and the script runs here with DPKG_ROOT naming the root.
scratch_dpkg() {
    dpkg --root="$sysroot" --log=/dev/null --force-depends --force-script-chrootless "$@"
}
if ! out=$(scratch_dpkg --install "$deb" 2>&1); then
    echo "$out" >&2
    fail "installing the package into a scratch root failed"
fi
listed=$(dpkg-query --root="$sysroot" --listfiles tanabx | grep -vx '/\.' | sort)
packaged=$(cd "$scratch/contents" && find . -mindepth 1 | sed 's|^\.||' | sort)
[ "$listed" = "$packaged" ] || fail "dpkg lists other paths than the package holds:
$(diff <(echo "$packaged") <(echo "$listed") || true)"
for path in $listed; do
    [ -e "$sysroot$path" ] || [ -L "$sysroot$path" ] || fail "dpkg lists $path, which is not there"
done
[ "$(readlink -f "$sysroot/usr/bin/tanabx")" = "$sysroot/usr/lib/tanabx/Tanabx" ] ||
    fail "/usr/bin/tanabx does not lead to the program"

# Starts the installed program as the given user with a home of its own and no
# XDG_CONFIG_HOME, waits until the settings file has appeared where it must, and ends it.
run_until_settings() {
    local user=$1 home=$2 settings=$3 pid tries=0
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    chown -R "$user" "$home"
    setpriv --reuid="$user" --regid="$(id -gn "$user")" --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
        QT_QPA_PLATFORM=offscreen "$sysroot/usr/lib/tanabx/Tanabx" >"$home/out.txt" 2>&1 &
    pid=$!
    # The bound only keeps a program that never writes its settings from hanging the check.
    until [ -s "$settings" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the installed program ended at start: $(cat "$home/out.txt")"
        ((++tries < 600)) || { kill "$pid"; fail "the installed program made no $settings"; }
        sleep 0.1
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# An ordinary user may not write the program's folder, so the settings go to the
# configuration folder; root may, and writes them beside the program.
setpriv --reuid=nobody --regid=nogroup --clear-groups test -w "$sysroot/usr/lib/tanabx" &&
    fail "an ordinary user may write /usr/lib/tanabx"
mkdir "$scratch/user"
run_until_settings nobody "$scratch/user" "$scratch/user/.config/Tanabx/Tanabx.ini"
[ ! -e "$sysroot/usr/lib/tanabx/Tanabx.ini" ] || fail "an ordinary user's settings went beside the program"
mkdir "$scratch/admin"
run_until_settings root "$scratch/admin" "$sysroot/usr/lib/tanabx/Tanabx.ini"
[ ! -e "$scratch/admin/.config/Tanabx" ] || fail "root's settings went to its configuration folder"

if ! out=$(scratch_dpkg --purge tanabx 2>&1); then
    echo "$out" >&2
    fail "purging the package failed"
fi
dpkg-query --root="$sysroot" --status tanabx >/dev/null 2>&1 && fail "dpkg still knows the package"
left=$(cd "$sysroot" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
    -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left after purging the package: $left"
left=$(cd "$sysroot/var/lib/dpkg" && find . -name 'tanabx*')
[ -z "$left" ] || fail "the dpkg database still holds $left"

echo "package check passed: $(basename "$deb") built, checked, installed into a scratch root and purged again"
echo "  $(grep -c '' <<<"$listed") paths listed by dpkg; Depends: $depends"
