#!/usr/bin/env bash
# Installs the Debian packages that are missing for a task: `build` (the plug-in, the tools and
# the tests), `test` (everything the full test run uses), `arm64` (the ARM64 cross build and the
# emulator that runs its tests), `bench` (the benchmarks and their instruction counts) or
# `package` (the Debian package and its checks). Uses sudo when not run as root. apt-get's output
# is shown only if it fails.
set -euo pipefail

# binutils' nm and readelf read the built module's tables in its tests; lv2-dev holds the LV2
# headers the LV2 plug-in is built with, and its tests load it through lilv (liblilv-dev); groff
# (groff-base) lays out the tool's manual page as man shows it.
build_packages=(cmake make g++ binutils pkg-config libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev lv2-dev liblilv-dev groff-base)
# The ARM64 build: Debian's cross compiler (with its binutils) and the target's C library build
# it, GoogleTest's sources are compiled into it, and qemu's user-mode emulator runs its tests.
# The LV2 headers of lv2-dev are the same for every processor.
arm64_packages=(cmake make pkg-config lv2-dev g++-aarch64-linux-gnu libc6-dev-arm64-cross googletest
    qemu-user)
# clang and its runtimes build the sanitizer and fuzzing builds, and llvm symbolizes their
# reports. The Windows builds: mingw-w64 cross-compiles them (its i686 compilers the 32-bit one),
# GoogleTest's sources are compiled into them, and Wine (its loader `wine64` and the `wine`
# commands, and the 32-bit loader of wine32, an i386 package) runs their tests. Ardour is the real
# host of the Ardour test; python3 runs the demo's generator; clang-format checks the sources'
# formatting; sox reads the renderer's WAV files as another program would; lilv-utils' lv2ls and
# lv2info list and describe the LV2 bundle, and sordi's sord_validate checks its description for
# lv2-dev's lv2_validate. The Qtractor test: qtractor is its real host, shown headless by xvfb's
# X server; jackd2's server (on its dummy driver) runs the audio and its jack_transport rolls the
# transport; jack-capture records Qtractor's output; libasound2-dev's declarations build the
# stand-in for the ALSA sequencer that the kernel may lack. The MusE test: muse is its host, on
# the same X server and JACK programs. The LMMS test unpacks LMMS's i386 build and its VST server
# itself (tests/lmms), which need lmms-common's data, these i386 libraries and wine32.
lmms_i386_libraries=(libasound2 libfftw3-single3 libfltk1.3 libfluidsynth3 libgcc-s1 libgig10
    libmp3lame0 libogg0 libportaudio2 libpulse0 libqt5core5a libqt5gui5 libqt5widgets5 libqt5xml5
    libqt5x11extras5 libsamplerate0 libsdl1.2debian libsndfile1 libsndio7.0 libsoundio2
    libstdc++6 libstk-4.6.2 libvorbis0a libvorbisenc2 libvorbisfile3 libx11-6 libxcb1 zlib1g)
test_packages=("${build_packages[@]}" clang libclang-rt-14-dev llvm mingw-w64
    g++-mingw-w64-i686-posix googletest wine wine64 wine32:i386 ardour python3 clang-format sox
    lilv-utils sordi qtractor xvfb jackd2 jack-capture libasound2-dev muse lmms-common
    "${lmms_i386_libraries[@]/%/:i386}" "${arm64_packages[@]}")
bench_packages=("${build_packages[@]}" valgrind)
# The Debian package: debian/control's build dependencies, dpkg-buildpackage and lintian;
# dpkg-buildpackage also requires build-essential, which a minimal system lacks. autopkgtest runs
# the package's own tests (debian/tests), which need lilv-utils too.
package_packages=(build-essential debhelper dpkg-dev lintian cmake make g++ binutils pkg-config
    libsndfile1-dev lv2-dev liblilv-dev autopkgtest lilv-utils)

case "${1:-build}" in
build) wanted=("${build_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
arm64) wanted=("${arm64_packages[@]}") ;;
bench) wanted=("${bench_packages[@]}") ;;
package) wanted=("${package_packages[@]}") ;;
*)
    echo "usage: $0 [build|test|arm64|bench|package]" >&2
    exit 2
    ;;
esac
# The lists share packages (the test run's holds the build's and the ARM64 build's whole), so a
# package may be named twice: each is looked up, and installed, once.
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++')

# An i386 package needs the i386 architecture, which dpkg then takes from the same sources.
foreign_architectures=()
for package in "${wanted[@]}"; do
    case "$package" in
    *:i386) dpkg --print-foreign-architectures | grep -qx i386 || foreign_architectures=(i386) ;;
    esac
done

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing with apt-get: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    # A fresh Debian whose installer was given a root password has no sudo.
    command -v sudo >/dev/null || {
        echo "install-deps: sudo is not installed; run this as root to install them" >&2
        exit 1
    }
    sudo=(sudo)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# `env` carries the setting through sudo, which would drop it from the environment: no package
# may stop the install to ask a question. Another install running at the same time holds dpkg's
# lock: apt-get waits for it rather than failing.
lock_wait=(-o DPkg::Lock::Timeout=900)
if ! { for architecture in "${foreign_architectures[@]}"; do
    "${sudo[@]}" dpkg --add-architecture "$architecture"
done &&
    "${sudo[@]}" apt-get "${lock_wait[@]}" update -q &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock_wait[@]}" install -y -q \
        --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get failed (its output is above)" >&2
    exit 1
fi
