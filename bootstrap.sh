#!/usr/bin/env bash
# Set-up, build, install and test Velmora on Debian bookworm.
#   ./bootstrap.sh install   build Release, install for this user, render the demo
#   ./bootstrap.sh test      build and run the whole test suite through ctest
#   ./bootstrap.sh package   build Release and the Debian package velmora_<version>_amd64.deb
set -euo pipefail

cd "$(dirname "$0")"
top=$(pwd)
jobs=${VELMORA_JOBS:-$(nproc)}

packages=(
    cmake ninja-build g++ pkg-config git
    juce-modules-source lv2-dev libjack-jackd2-dev libasound2-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
    libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-open-sans clang-format jackd2
    python3 dpkg-dev file lintian help2man
    clang-14 libclang-rt-14-dev
)

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

install_dependencies() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    say "Installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # jackd2 asks whether to give the audio group real-time rights; the tests run
    # their JACK server without them, so the answer is no and nothing is asked.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() { # dir, "target ..." (empty: all), extra cmake args...
    local dir=$1 targets=$2; shift 2
    say "Building ${targets:-everything} in $dir"
    cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}

install_plugin() {
    local artefacts="$top/build/release/Velmora_artefacts/Release"
    say "Installing into ~/.vst3, ~/.lv2 and ~/.local/bin"
    mkdir -p ~/.vst3 ~/.lv2 ~/.local/bin
    rm -rf ~/.vst3/Velmora.vst3 ~/.lv2/Velmora.lv2
    cp -r "$artefacts/VST3/Velmora.vst3" ~/.vst3/
    cp -r "$artefacts/LV2/Velmora.lv2" ~/.lv2/
    # The same name as the package's /usr/bin/velmora; an earlier install's
    # ~/.local/bin/Velmora would be a second copy of the same program.
    rm -f ~/.local/bin/Velmora
    cp "$artefacts/Standalone/Velmora" ~/.local/bin/velmora
    # The factory presets go where VST3 hosts look for the maker's presets; the
    # files are replaced one by one, so presets the user saved there stay.
    local company presets
    company=$(sed -n 's/^VELMORA_COMPANY_NAME:[A-Z]*=//p' "$top/build/release/CMakeCache.txt")
    presets=~/.vst3/presets/"$company"/Velmora
    mkdir -p "$presets"
    cp "$top/build/release/presets/VST3/"*.vstpreset "$presets/"
    local render="$top/build/release/tools/velmora-render"
    if [ -x "$render" ]; then
        cp "$render" ~/.local/bin/velmora-render
        say "Rendering the demo to $top/velmora-demo.wav"
        (cd "$top" && "$render")
    fi
    say "Done: ~/.vst3/Velmora.vst3, ~/.vst3/presets/$company/Velmora, ~/.lv2/Velmora.lv2, ~/.local/bin/velmora"
}

check_format() {
    say "Format check"
    local unformatted=()
    while IFS= read -r f; do
        clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
    done < <(git -C "$top" ls-files '*.cpp' '*.h')
    if [ ${#unformatted[@]} -ne 0 ]; then
        echo "Not formatted with .clang-format: ${unformatted[*]}" >&2
        return 1
    fi
}

# The Debian package from the Release build in `dir`. Everything is built first:
# cpack builds nothing, and any target may feed an install rule.
make_package() { # dir, extra cmake args...
    local dir=$1; shift
    configure_and_build "$dir" "" "$@"
    say "Packaging in $dir/package"
    (cd "$dir" && cpack -G DEB >/dev/null)
    ls "$dir"/package/velmora_*_amd64.deb
}

run_tests() {
    check_format
    # Sanitizer builds first; the full Release run comes last so its summary closes the output.
    configure_and_build "$top/build/tsan" "velmora_core_tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread \
        -DVELMORA_BUILD_BENCH=OFF -DVELMORA_WERROR=ON
    say "Thread sanitizer run"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$top/build/tsan" --output-on-failure --no-tests=error -j "$jobs" -L concurrency

    configure_and_build "$top/build/asan" "" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined \
        -DVELMORA_BUILD_BENCH=OFF -DVELMORA_WERROR=ON
    say "Address and undefined-behaviour sanitizer run"
    ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$top/tests/sanitizers/lsan.supp" \
        UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$top/tests/sanitizers/ubsan.supp" \
        ctest --test-dir "$top/build/asan" --output-on-failure --no-tests=error -j "$jobs" -LE slow

    # libFuzzer needs clang; only the fuzz targets are built, each runs a bounded time.
    # -O1 with line tables: the reports keep their lines, JUCE compiles a third faster than
    # with -O2 -g, and the targets run as fast. Warnings are held to gcc's set by the other
    # builds (clang's -Wconversion adds sign changes).
    local fuzzFlags="-O1 -gline-tables-only -DNDEBUG"
    CC=clang-14 CXX=clang++-14 configure_and_build "$top/build/fuzz" "velmora_fuzzers" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$fuzzFlags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$fuzzFlags" \
        -DVELMORA_FUZZ=ON -DVELMORA_FUZZ_SECONDS="${VELMORA_FUZZ_SECONDS:-60}" -DVELMORA_BUILD_BENCH=OFF -DVELMORA_WERROR=OFF
    say "Fuzzing"
    ctest --test-dir "$top/build/fuzz" --output-on-failure --no-tests=error -j "$jobs" -L '^fuzz$'

    # Tests and benchmarks named on: an earlier `install` leaves them off in this build's cache.
    local release=(-DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON)
    make_package "$top/build/release" "${release[@]}"
    "$top/packaging/check-package.sh" "$top/build/release"

    say "Release run"
    ctest --test-dir "$top/build/release" --output-on-failure --no-tests=error -j "$jobs"
}

case "${1:-}" in
    install)
        install_dependencies
        configure_and_build "$top/build/release" "" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
        install_plugin
        ;;
    test)
        install_dependencies
        run_tests
        ;;
    package)
        install_dependencies
        make_package "$top/build/release" -DCMAKE_BUILD_TYPE=Release
        ;;
    *)
        echo "usage: $0 install|test|package" >&2
        exit 2
        ;;
esac
