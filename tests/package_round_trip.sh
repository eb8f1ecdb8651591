#!/bin/sh
# The Debian package as a user meets it: built with CPack from this build, without
# an error from lintian (where it is installed) and without maintainer scripts,
# installed with apt-get, every program and the present clock run from the
# installed paths (the show finding its installed music, the capture tool writing a
# frame), the content embedded only in the programs that draw, an icon for the
# desktop entry; then removed leaving none of its files and no trace in dpkg's
# database.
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
echo "built $deb ($(du -k "$deb" | cut -f1) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB)"
if command -v lintian >/dev/null; then
    lintian "$deb" >"$workdir/lintian.log" 2>&1
    ! grep -q '^E: ' "$workdir/lintian.log" || { cat "$workdir/lintian.log"; fail "lintian found errors"; }
    echo "lintian: no error ($(grep -c '^W: ' "$workdir/lintian.log") warnings)"
else
    echo "lintian is not installed: the package is not checked by it"
fi
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq '(preinst|postinst|prerm|postrm)$' \
    && fail "maintainer scripts: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb" >"$workdir/apt.log" 2>&1 \
    || { cat "$workdir/apt.log"; fail "apt-get install ./$deb"; }

# Every program the build makes, installed on the path with its man page, runs.
for program in halvekin halvekin-capture halvekin-view halvekin-archive halvekin-frame-times halvekin-compose-music \
    halvekin-bench-startup halvekin-generate-content; do
    [ -f "/usr/share/man/man1/$program.1.gz" ] || fail "no compressed man page of $program"
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
    version=$(cd / && "$program" --version) || fail "$program --version"
    [ "$version" = "$program $2" ] || fail "$program --version said '$version'"
done
echo "installed and run: every program, each with its man page"
# The content (the pictures alone are larger than any program without it) only in
# the programs that draw.
content_bytes=$(stat -c %s "$build/content/textures.bin")
for program in halvekin halvekin-capture halvekin-view halvekin-bench-startup; do
    [ "$(stat -c %s "/usr/bin/$program")" -gt "$content_bytes" ] || fail "/usr/bin/$program holds no content"
done
for program in halvekin-archive halvekin-frame-times halvekin-compose-music halvekin-generate-content; do
    [ "$(stat -c %s "/usr/bin/$program")" -lt "$content_bytes" ] || fail "/usr/bin/$program embeds the content"
done
echo "the content: only in the show, the viewer, the capture tool and the start-up benchmark"
grep -qx 'Icon=halvekin' /usr/share/applications/halvekin.desktop && [ -f /usr/share/icons/hicolor/scalable/apps/halvekin.svg ] \
    || fail "the desktop entry has no icon"
# The present clock loads into a program without a word (the dynamic loader says
# when a preloaded library is missing or broken).
clock=/usr/libexec/halvekin/libhalvekin-present-clock.so
[ -f "$clock" ] || fail "no $clock"
(cd / && LD_PRELOAD=$clock HALVEKIN_PRESENT_LOG="$workdir/never.tsv" halvekin --version) \
    >"$workdir/preload.out" 2>"$workdir/preload.err" || fail "halvekin --version with $clock preloaded"
[ ! -s "$workdir/preload.err" ] || { cat "$workdir/preload.err"; fail "preloading $clock"; }
echo "installed: $clock, preloaded without a word"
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
# Nothing left for a purge: dpkg no longer knows the package (no "rc" state).
dpkg-query -W -f='${Status}' halvekin >/dev/null 2>&1 && fail "dpkg still lists it: $(dpkg-query -W -f='${Status}' halvekin)"
echo PASS
