#!/bin/sh
# Builds halvekin and then plays the show (./build.sh play) or runs every test
# (./build.sh test); ./build.sh windows builds halvekin.exe and its zip instead,
# ./build.sh web the show's web page in build-web/ and its zip, and ./build.sh bench
# runs every benchmark (tools/bench/benchmarks.sh), the page's among them.
# Installs the Debian packages it needs when run as root; otherwise prints the
# install line and stops.
#
# play builds every program (the show, the viewer, the capture and archive tools,
# the content, the music and the man pages), then plays the show, or, where there
# is no display, makes a 30-second preview video, which is made again only when
# the capture tool or the music changed.
set -eu
cd "$(dirname "$0")"

action=${1:-}
case "$action" in
    play|test|windows|web|bench) ;;
    *) echo "usage: ./build.sh play | test | windows | web | bench" >&2; exit 2 ;;
esac

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

# What building and playing need (help2man writes the man pages the package
# holds); what the README's commands run after it: ffmpeg (the videos, and the
# preview without a display) and ImageMagick (the contact sheet); the Windows
# build needs mingw-w64 and zip; the web page emscripten and zip, and the server
# the README runs it with; the tests need the rest (lintian checks the package,
# GNU parallel runs the README's parts), wine and the GStreamer plugins through
# which wine decodes MP3 among them, and for the web page Chromium and npm (the
# tests' own Node packages are pinned in tests/web/package-lock.json).
packages="cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-mixer-dev libgl1-mesa-dev libglu1-mesa-dev
    libgl1-mesa-dri libegl-dev libegl-mesa0 libx11-dev libfreetype-dev fonts-dejavu-core fonts-play libstb-dev libmp3lame-dev zlib1g-dev libacl1-dev
    help2man libfluidsynth-dev fluid-soundfont-gm libebur128-dev"
readme_packages="ffmpeg imagemagick"
windows_packages="g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 zip"
web_packages="emscripten zip"
test_packages="libgtest-dev xvfb xdotool xauth $readme_packages parallel jq dpkg-dev file lintian $windows_packages
    wine wine64 gstreamer1.0-plugins-base gstreamer1.0-plugins-good $web_packages chromium"
command -v npm >/dev/null || test_packages="$test_packages npm"
case "$action" in
    play) packages="$packages $readme_packages" ;;
    bench) packages="$packages $readme_packages $web_packages chromium" ;; # and the page's figures in Chromium
    windows) packages="$packages $windows_packages" ;;
    web) packages="$packages $web_packages python3-rangehttpserver" ;; # the server README.md runs the page with
esac

# The test command also fuzzes the resource readers: clang and its libFuzzer runtime.
# It installs what the first build needs (GoogleTest) before it, and the rest while
# that build runs.
test_packages="$test_packages clang libclang-rt-14-dev"
[ "$action" = test ] && packages="$packages libgtest-dev"
# The engines that run a capture's parts, installed by the test command's stage of
# their own (engines), which names a slow install or a daemon that will not start.
engine_packages="parallel slurmctld slurmd slurm-client munge"

# Every build tree is made with Ninja, which compiles a program's sources while the
# libraries it links are still being built, where make waits for them: on 2
# processors the first build took 192 s instead of 267 s. A tree configured for
# another generator (by an earlier version of this script) is configured afresh.
generator=Ninja
forget_other_generator() {
    cache=$1/CMakeCache.txt
    if [ -f "$cache" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$cache"; then
        echo "$1 was configured for another generator: configuring it afresh for $generator"
        rm -rf "$cache" "$1/CMakeFiles"
    fi
}
configure() {
    forget_other_generator "$1"
    dir=$1
    shift
    cmake -G "$generator" -S . -B "$dir" "$@" >/dev/null
}

# Installs those of the packages given that are missing (as root; otherwise prints
# the line to run and fails).
install_missing() {
    missing=
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
    done
    [ -n "$missing" ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "halvekin needs these packages; install them and run again:" >&2
        echo "  sudo apt-get install -y --no-install-recommends$missing" >&2
        return 1
    fi
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing \
        || { apt-get update && apt-get install -y --no-install-recommends $missing; }
}
# shellcheck disable=SC2086
install_missing $packages

# The tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer:
# any report from our code fails the run. Leaks inside the system libraries (Mesa,
# LLVM, SDL, X, ALSA, fontconfig) are suppressed by tests/sanitizers/lsan.supp. Left
# out: the custom content test, which configures a build of its own without the
# sanitizers; the package round trip (a package of sanitized programs means
# nothing) and the Windows show under wine; the end-to-end runs of the show and the
# viewer on a virtual display, whose code the GL and host tests run already, and
# the show timed there through a preloaded library (AddressSanitizer must come
# first among a program's libraries and refuses to start after one); and the
# tests that run halvekin-archive and the join under an address-space limit (ulimit -v), in
# which AddressSanitizer cannot reserve its shadow memory.
# The sanitized build copies the normal build's content and music rather than making
# them again (its tests still run the generator and the composer).
build_sanitized() {
    configure build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVEKIN_SANITIZE=ON \
        -DHALVEKIN_REUSE_BUILD="$(pwd)/build"
    cmake --build build-sanitize --parallel "$jobs"
}
run_sanitized_tests() (
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitizers/lsan.supp:print_suppressions=0"
    ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" -LE '^(display|package|engines)$' \
        -E '^(custom_content_directory|ArchiveFaults.InputsThatAreNotRegularFilesOrTooLargeAreRefusedBeforeReading|Join.PartsThatDoNotBelongTogetherAreRefusedWithOneLineAndNothingWritten)$'
)

# Each fuzzing target for a fixed budget from its seeds (fuzz/), one per processor
# at a time (a target runs on one). A crash fails the run; its input goes into
# fuzz/regressions/TARGET/, where a test replays it.
fuzz_seconds=30
fuzz_targets="archive_reader show_pictures show_meshes web_data"
build_fuzz() {
    if ! command -v clang++ >/dev/null; then
        echo "no clang++ here: the fuzzing targets are not built"
        return 0
    fi
    CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        -DHALVEKIN_FUZZ=ON
    cmake --build build-fuzz --target halvekin_fuzz --parallel "$jobs"
}
fuzz_target() {
    target=$1
    corpus=build-fuzz/corpus/$target
    log=build-fuzz/fuzz-$target.log
    mkdir -p "$corpus"
    if ! "build-fuzz/fuzz/fuzz-$target" -max_total_time=$fuzz_seconds -print_final_stats=1 \
        -artifact_prefix="build-fuzz/crash-$target-" "$corpus" "fuzz/seeds/$target" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz-$target found a crash: copy build-fuzz/crash-$target-* into fuzz/regressions/$target/" >&2
        return 1
    fi
    echo "fuzzed $target for $fuzz_seconds s: $(grep '^Done' "$log")"
}
run_fuzz_budget() {
    if ! command -v clang++ >/dev/null; then
        echo "no clang++ here: the fuzzing targets are not run"
        return 0
    fi
    echo "fuzzing $fuzz_targets for $fuzz_seconds s each, $jobs at a time"
    fuzz_status=0
    # shellcheck disable=SC2086
    set -- $fuzz_targets
    while [ $# -gt 0 ]; do
        fuzz_pids=
        for _ in $(seq "$jobs"); do
            [ $# -gt 0 ] || break
            fuzz_target "$1" &
            fuzz_pids="$fuzz_pids $!"
            shift
        done
        for pid in $fuzz_pids; do wait "$pid" || fuzz_status=1; done
    done
    return $fuzz_status
}

jobs=$(nproc)

# background_step NAME COMMAND [ARG ...] runs COMMAND behind what comes next, at
# the lowest priority, its output in build-logs/NAME.log; waited_for NAME waits
# for it and fails, showing the end of that log, where it failed. A step still
# running when the script ends is stopped with everything it started.
background_pids=
background_step() {
    name=$1
    shift
    mkdir -p build-logs
    rm -f "build-logs/$name.status"
    (
        renice -n 19 -p "$(sh -c 'echo $PPID')" >/dev/null
        set +e
        (set -e; "$@") >"build-logs/$name.log" 2>&1
        echo $? >"build-logs/$name.status"
    ) &
    echo $! >"build-logs/$name.pid"
    background_pids="$background_pids $!"
}
waited_for() {
    reniced=
    while [ ! -s "build-logs/$1.status" ]; do
        if [ -s "build-logs/$1.pid" ]; then
            pid=$(cat "build-logs/$1.pid")
            # Nothing of the tests runs while a stage waits: the step it waits for
            # works at the normal priority from here on (as root; otherwise it
            # stays as it was).
            if [ -z "$reniced" ]; then
                # shellcheck disable=SC2046
                renice -n 0 -p $(process_tree "$pid") >/dev/null 2>&1 || true
                reniced=yes
            fi
        else
            pid=$(cat build-logs/later_builds.pid 2>/dev/null) # not started yet: its chain must run
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            sleep 1 # it may have ended between the two checks
            [ -s "build-logs/$1.status" ] || echo 1 >"build-logs/$1.status"
        fi
        sleep 1
    done
    status=$(cat "build-logs/$1.status")
    if [ "$status" -ne 0 ]; then
        tail -n 60 "build-logs/$1.log" 2>/dev/null
        echo "$1 failed (status $status): build-logs/$1.log" >&2
    fi
    return "$status"
}
# PID and every process it started, theirs too.
process_tree() {
    echo "$1"
    for child in $(pgrep -P "$1"); do process_tree "$child"; done
}
stop_background_steps() {
    for pid in $background_pids; do
        # shellcheck disable=SC2046
        kill $(process_tree "$pid") 2>/dev/null || true
    done
}

# The test command's stages. run_stage NAME COMMAND [ARG ...] runs one (a failed
# step inside it ends it), says how it went and how long it took, keeps a line for
# the summary and sets stage_result to its status; a failed stage does not stop the
# stages after it, so that the summary says what else passed. skip_stage NAME WHY
# keeps a line for one not run. run_stage is called as a command of its own, never
# in an if, && or ||: there the shell ignores set -e, also inside the stage, and a
# failed step would not end it.
stage_lines=
stages_failed=0
run_stage() {
    name=$1
    shift
    echo "== $name"
    began=$(date +%s)
    set +e
    (set -e; "$@")
    result=$?
    set -e
    took=$(($(date +%s) - began))
    if [ "$result" -eq 0 ]; then
        outcome=passed
    else
        outcome="FAILED (status $result)"
        stages_failed=$((stages_failed + 1))
    fi
    echo "== $name: $outcome in $took s"
    stage_lines="$stage_lines$(printf '%-12s %-20s %6s s' "$name" "$outcome" "$took")
"
    stage_result=$result
}
skip_stage() {
    stage_lines="$stage_lines$(printf '%-12s %s' "$1" "not run: $2")
"
}
print_stage_summary() {
    echo
    echo "stage        result               time"
    printf '%s' "$stage_lines"
    if [ "$stages_failed" -eq 0 ]; then
        printf '%-12s %-20s %6s s\n' total passed "$(($(date +%s) - test_began))"
    else
        printf '%-12s %-20s %6s s\n' total "FAILED ($stages_failed)" "$(($(date +%s) - test_began))"
    fi
}

# halvekin.exe from the same sources, embedding the content the Linux build made;
# with ON as $1, also halvekin-frame.exe for the wine test.
build_windows() {
    configure build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DHALVEKIN_CONTENT_DIR="$(pwd)/build/content" -DHALVEKIN_WINDOWS_FRAME_TOOL="$1" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build-windows --parallel "$jobs"
}

# build-windows/halvekin-windows.zip: the executable without its debugging data,
# the music and how to run them.
package_windows() {
    stage=build-windows/halvekin-windows
    rm -rf "$stage" build-windows/halvekin-windows.zip.part
    mkdir -p "$stage"
    x86_64-w64-mingw32-strip -o "$stage/halvekin.exe" build-windows/halvekin.exe
    cp build/music.mp3 "$stage/music.mp3"
    cp src/platform/win32/README-windows.txt "$stage/README-windows.txt"
    (cd "$stage" && zip -q -X ../halvekin-windows.zip.part halvekin.exe music.mp3 README-windows.txt)
    mv build-windows/halvekin-windows.zip.part build-windows/halvekin-windows.zip
}

# build-web/: the show compiled by emscripten beside its page, the content packed
# into halvekin.data and the music, from the Linux build's content and music; and
# a zip of it. emcc runs on Node and takes its modules from NODE_PATH,
# which a Node installed apart from Debian's does not point at Debian's. The zip is
# build-emscripten/halvekin-web.zip, outside the folder it holds.
build_web() {
    export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs"
    forget_other_generator build-emscripten
    emcmake cmake -G "$generator" -S . -B build-emscripten -DCMAKE_BUILD_TYPE=Release -DHALVEKIN_CONTENT_DIR="$(pwd)/build/content" \
        -DHALVEKIN_MUSIC="$(pwd)/build/music.mp3" -DHALVEKIN_WEB_SITE="$(pwd)/build-web" >/dev/null
    cmake --build build-emscripten --parallel "$jobs"
    rm -f build-emscripten/halvekin-web.zip.part
    (cd build-web && zip -q -X ../build-emscripten/halvekin-web.zip.part index.html page.js halvekin.js halvekin.wasm \
        halvekin.data music.mp3)
    mv build-emscripten/halvekin-web.zip.part build-emscripten/halvekin-web.zip
}

# The page in headless Chromium (tests/web/): its frames against the offscreen
# renderer's (at render scale 1, and a few at 2), playing with the music, the
# screens it meets, and its faults. Needs the normal build.
build_web_tests() {
    build_web
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
}
run_web_tests() (
    cd tests/web
    status=0
    node frames_test.mjs ../../build ../../build-web ../../build-emscripten/web-frames || status=1
    node frames_test.mjs ../../build ../../build-web ../../build-emscripten/web-frames-2x --scale 2 \
        16001,26500,89000,234000,265000 || status=1
    node play_test.mjs ../../build-web || status=1
    node screen_test.mjs ../../build-web ../../build-emscripten/web-screens || status=1
    node faults_test.mjs ../../build-web || status=1
    exit $status
)

case "$action" in
play)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build build --parallel "$jobs"
    if ! has_display; then
        echo "halvekin: there is no display here; the first 30 seconds at 30 fps as a video instead (made again only after a change)"
        cmake --build build --parallel "$jobs" --target halvekin_preview
        echo "watch it: $(pwd)/build/halvekin-preview.mp4"
        exit 0
    fi
    cd build
    exec ./halvekin
    ;;
windows)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build build --parallel "$jobs" --target halvekin_content halvekin_music
    build_windows OFF
    package_windows
    echo "halvekin.exe: $(pwd)/build-windows/halvekin.exe"
    echo "to hand out: $(pwd)/build-windows/halvekin-windows.zip"
    ;;
web)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build build --parallel "$jobs" --target halvekin_content halvekin_music
    build_web
    echo "the page: $(pwd)/build-web/index.html (serve the folder, see README.md)"
    echo "to hand out: $(pwd)/build-emscripten/halvekin-web.zip"
    ;;
bench)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build build --parallel "$jobs" --target halvekin-capture halvekin-bench-startup halvekin_music \
        halvekin_content
    build_web_tests
    exec tools/bench/benchmarks.sh build build-web
    ;;
test)
    # The tests start their own virtual display where they need one. The runs on a
    # display are RUN_SERIAL in CTest: nothing runs beside them.
    test_began=$(date +%s)
    build_linux() {
        configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
        cmake --build build --parallel "$jobs"
    }
    # A stage that finds no test fails: its tests were not defined.
    run_ctest() {
        ctest --test-dir build --output-on-failure --no-tests=error --parallel "$jobs" "$@"
    }
    # The wine test skips itself without wine, which the test command installed.
    windows_tests() {
        command -v wine >/dev/null || { echo "no wine: the Windows show cannot be run" >&2; return 1; }
        run_ctest -L '^windows$'
    }
    engines_stage() {
        # shellcheck disable=SC2086
        install_missing $engine_packages
        run_ctest -L '^engines$'
    }
    windows_build() {
        build_windows ON
        package_windows
    }
    # Each later stage's build, one after another behind the tests that run
    # meanwhile; each stage waits for its own. They need the packages the tests
    # need and the normal build's content and music.
    later_steps="windows_build build_web_tests build_sanitized build_fuzz"
    later_builds() {
        for step in $later_steps; do
            background_step "$step" "$step"
            wait "$(cat "build-logs/$step.pid")" || true
        done
    }
    # after STEP COMMAND [ARG ...]: COMMAND once the background STEP has succeeded.
    after() {
        waited_for "$1"
        shift
        "$@"
    }
    trap stop_background_steps EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # The packages only the tests need, installed while the normal build runs.
    # shellcheck disable=SC2086
    background_step test_packages install_missing $test_packages
    run_stage build build_linux
    build_result=$stage_result
    run_stage packages waited_for test_packages
    if [ "$build_result" -eq 0 ] && [ "$stage_result" -eq 0 ]; then
        for step in $later_steps; do rm -f "build-logs/$step.status" "build-logs/$step.pid"; done
        background_step later_builds later_builds
        run_stage normal run_ctest -LE '^(windows|package|engines)$'
        run_stage engines engines_stage
        run_stage windows after windows_build windows_tests
        run_stage package run_ctest -L '^package$'
        run_stage web after build_web_tests run_web_tests
        run_stage sanitizers after build_sanitized run_sanitized_tests
        run_stage fuzzing after build_fuzz run_fuzz_budget
    else
        for name in normal engines windows package web sanitizers fuzzing; do
            skip_stage "$name" "the build or the packages failed"
        done
    fi
    print_stage_summary
    [ "$stages_failed" -eq 0 ]
    ;;
esac
