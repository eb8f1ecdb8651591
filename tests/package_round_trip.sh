#!/bin/sh
# The Debian package as a user meets it: built with CPack from this build, installed
# with apt-get, the show and the capture tool run from the installed paths (the
# show finding its installed music), then removed leaving none of its files.
# Needs root; skipped (status 77) otherwise, or when a halvekin package is already
# installed, which this test must not replace.
set -u
build=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
if dpkg-query -W -f='${Status}' halvekin 2>/dev/null | grep -q 'ok installed'; then
    echo "SKIP: a halvekin package is already installed"
    exit 77
fi
workdir=$(mktemp -d)
installed=
cleanup() {
    [ -n "$installed" ] && apt-get remove -y halvekin >/dev/null 2>&1
    rm -rf "$workdir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB -B "$workdir/package" --config "$build/CPackConfig.cmake" >"$workdir/cpack.log" 2>&1 \
    || { cat "$workdir/cpack.log"; fail "cpack"; }
cd "$workdir/package" || fail "no package directory"
deb=$(ls halvekin_*.deb)
[ -n "$deb" ] || fail "no halvekin_*.deb"
echo "built $deb ($(du -k "$deb" | cut -f1) KiB)"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb" >"$workdir/apt.log" 2>&1 \
    || { cat "$workdir/apt.log"; fail "apt-get install ./$deb"; }

version=$(cd / && halvekin --version) || fail "halvekin --version"
[ "$version" = "halvekin $2" ] || fail "halvekin --version said '$version'"
[ "$(command -v halvekin)" = /usr/bin/halvekin ] || fail "halvekin is not /usr/bin/halvekin"
for f in /usr/share/halvekin/music.mp3 /usr/share/applications/halvekin.desktop /usr/share/man/man1/halvekin.1.gz \
    /usr/share/man/man1/halvekin.1 /usr/share/doc/halvekin/README.md; do
    [ -e "$f" ] && echo "installed: $f"
done
[ -f /usr/share/halvekin/music.mp3 ] || fail "no installed music"

# The installed show, started elsewhere, plays the installed music (a missing sound
# device makes it say which file it opened).
mkdir "$workdir/elsewhere"
(cd "$workdir/elsewhere" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 timeout 5 halvekin) \
    >"$workdir/show.log" 2>&1
grep -q "playing without music: /usr/share/halvekin/music.mp3: no sound device" "$workdir/show.log" \
    || { cat "$workdir/show.log"; fail "the installed show did not find /usr/share/halvekin/music.mp3"; }

(cd "$workdir/elsewhere" && halvekin-capture --at 5000 --out "$workdir/frames/") >"$workdir/capture.log" 2>&1 \
    || { cat "$workdir/capture.log"; fail "halvekin-capture --at 5000"; }
ls "$workdir/frames"/*.png >/dev/null 2>&1 || fail "no PNG from the installed capture tool"
echo "installed capture: $(ls "$workdir/frames")"

files=$(dpkg -L halvekin)
apt-get remove -y halvekin >"$workdir/apt.log" 2>&1 || { cat "$workdir/apt.log"; fail "apt-get remove halvekin"; }
installed=
for f in $files; do
    [ -d "$f" ] && continue
    [ -e "$f" ] && fail "$f is left after removal"
done
dpkg-query -W -f='${Status}' halvekin 2>/dev/null | grep -q 'ok installed' && fail "still installed"
echo PASS
