#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh, which fails on a lintian error or warning) and
# checks what it holds, unpacked into a temporary root rather than installed: its exact file list,
# no build paths in any file, the modules' exports, and the packaged tool rendering the demo with
# the packaged plug-in bit for bit as the build in build/ (or the folder given) does. Skipped,
# saying why, where the packaging tools cannot be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

fail() {
    echo "test-package: $*" >&2
    exit 1
}

[ -x "$build_dir/quelbor-render" ] || fail "no $build_dir/quelbor-render: build it first"
if ! scripts/install-deps.sh package; then
    echo "test-package: skipped, since the packaging tools could not be installed (above)"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/package.sh | tee "$work/package.out"
deb=$(tail -n 1 "$work/package.out")
echo "test-package: built $deb, with no lintian error or warning"
root=$work/root
dpkg-deb -x "$deb" "$root"

expected=tests/package/files.txt
diff -u "$expected" <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sort) ||
    fail "the package's files (+) are not those of $expected (-)"

# debhelper computes them from what the files are linked with: the modules need only the C
# library, the tool libsndfile and the C++ runtime besides.
depends=$(dpkg-deb -f "$deb" Depends | sed -E 's/ \([^)]*\)//g')
[ "$depends" = "libc6, libgcc-s1, libsndfile1, libstdc++6" ] ||
    fail "the package depends on $depends, not on libc6, libgcc-s1, libsndfile1, libstdc++6"

# The build ran in build-deb/ inside this folder: a file naming it would not work elsewhere.
# zgrep reads the compressed files (the manual page, the changelog) as well as the others.
top=$(pwd -P)
while IFS= read -r -d '' file; do
    ! zgrep -qaF -- "$top" "$file" || fail "${file#"$root"} names the build folder $top"
done < <(find "$root" -type f -print0)

check_module() {
    cmake -DMODULE="$root/$1/Quelbor.so" -DBUILD_DIR="$root/$1" -DEXPORTS="$2" -DNM=nm \
        -DREADELF=readelf -P tests/plugin/CheckModule.cmake
}
check_module usr/lib/vst VSTPluginMain,main
check_module usr/lib/lv2/Quelbor.lv2 lv2_descriptor
check_module "usr/lib/vst3/Quelbor.vst3/Contents/$(uname -m)-linux" GetPluginFactory,ModuleEntry,ModuleExit

tool=$root/usr/bin/quelbor-render
"$tool" --info | grep -xF "plug-in:     $root/usr/lib/vst/Quelbor.so" >/dev/null ||
    fail "the packaged tool does not load the packaged plug-in by default: $("$tool" --info | head -n 1)"
packaged_version=$(dpkg-deb -f "$deb" Version)
[ "$("$tool" --version)" = "quelbor-render ${packaged_version%-*}" ] ||
    fail "package version $packaged_version, but the packaged tool says: $("$tool" --version)"
"$tool" --quiet examples/demo.mid "$work/packaged.wav"
"$build_dir/quelbor-render" --quiet examples/demo.mid "$work/built.wav"
cmp "$work/packaged.wav" "$work/built.wav" ||
    fail "the packaged tool and plug-in render examples/demo.mid otherwise than $build_dir/ does"
echo "test-package: the packaged tool and plug-in render examples/demo.mid as $build_dir/ does, bit for bit"
