#!/bin/sh
# Builds halvekin and then plays the show (./build.sh play) or runs every test
# (./build.sh test). Installs the Debian packages it needs when run as root;
# otherwise prints the install line and stops.
set -eu
cd "$(dirname "$0")"

action=${1:-}
case "$action" in
    play|test) ;;
    *) echo "usage: ./build.sh play | test" >&2; exit 2 ;;
esac

packages="cmake make g++ pkg-config libsdl2-dev libsdl2-mixer-dev libgl1-mesa-dev libglu1-mesa-dev
    libgl1-mesa-dri libegl-dev libegl-mesa0 libgtest-dev libfreetype-dev fonts-dejavu-core libstb-dev libmp3lame-dev xvfb xdotool xauth ffmpeg"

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
    apt-get install -y --no-install-recommends $missing >/dev/null \
        || { apt-get update >/dev/null && apt-get install -y --no-install-recommends $missing >/dev/null; }
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"

case "$action" in
play)
    cd build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "halvekin: there is no display here; rendering the first 30 seconds at 30 fps into a video instead"
        ./tools/halvekin-capture --from 0 --to 30000 --fps 30 --out halvekin-preview.mp4
        echo "watch it: $(pwd)/halvekin-preview.mp4"
        exit 0
    fi
    exec ./halvekin
    ;;
test)
    # The tests start their own virtual display where they need one.
    exec ctest --test-dir build --output-on-failure --parallel "$(nproc)"
    ;;
esac
