#!/bin/sh
# Builds halvekin and then plays the show (./build.sh play) or runs every test
# (./build.sh test). Installs the Debian packages it needs when run as root;
# otherwise prints the install line and stops.
#
# play builds only what playing needs: the show, its content and its music, or,
# where there is no display, the capture tool and a 30-second preview video, which
# is made again only when the capture tool or the music changed.
set -eu
cd "$(dirname "$0")"

action=${1:-}
case "$action" in
    play|test) ;;
    *) echo "usage: ./build.sh play | test" >&2; exit 2 ;;
esac

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

# What building and playing need; the preview needs ffmpeg; the tests need the rest.
packages="cmake make g++ pkg-config libsdl2-dev libsdl2-mixer-dev libgl1-mesa-dev libglu1-mesa-dev
    libgl1-mesa-dri libegl-dev libegl-mesa0 libfreetype-dev fonts-dejavu-core libstb-dev libmp3lame-dev zlib1g-dev"
preview_packages="ffmpeg"
test_packages="libgtest-dev xvfb xdotool xauth ffmpeg help2man dpkg-dev file"
case "$action" in
    play) has_display || packages="$packages $preview_packages" ;;
    test) packages="$packages $test_packages" ;;
esac

missing=
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "halvekin needs these packages; install them and run again:" >&2
        echo "  sudo apt-get install -y --no-install-recommends$missing" >&2
        exit 1
    fi
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing \
        || { apt-get update && apt-get install -y --no-install-recommends $missing; }
fi

jobs=$(nproc)
case "$action" in
play)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
    if ! has_display; then
        echo "halvekin: there is no display here; the first 30 seconds at 30 fps as a video instead (made again only after a change)"
        cmake --build build --parallel "$jobs" --target halvekin_preview
        echo "watch it: $(pwd)/build/halvekin-preview.mp4"
        exit 0
    fi
    cmake --build build --parallel "$jobs" --target halvekin halvekin_music
    cd build
    exec ./halvekin
    ;;
test)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
    cmake --build build --parallel "$jobs"
    # The tests start their own virtual display where they need one.
    exec ctest --test-dir build --output-on-failure --parallel "$jobs"
    ;;
esac
