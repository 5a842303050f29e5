#!/usr/bin/env bash
# Builds the Debian source and binary packages (scripts/package.sh, which fails on a lintian error
# or warning) and checks them. The binary package, unpacked into a temporary root rather than
# installed: its exact file list, what it depends on and provides, its documents, no build paths
# in any file, the modules' exports, and the packaged tool rendering the demo with the packaged
# plug-in bit for bit as the build in build/ (or the folder given) does. The source package: its
# upstream tarball made again elsewhere gives the same bytes, and it unpacks to the committed
# tree. Then the package's own tests (debian/tests) run on it installed, through autopkgtest's
# null runner (below). Skipped, saying why, where the packaging tools cannot be installed.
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

# The package's own tests, on it installed: run_package_tests <.deb> <.dsc>. autopkgtest's null
# runner installs the package on this machine and runs debian/tests there; it is purged again
# afterwards. So the tests run only as root (or
# through sudo without a password) and where no quelbor package is installed already, which
# they would replace; one run at a time holds the lock, so that two runs cannot install and
# purge it under each other. Elsewhere they are skipped, saying why.
run_package_tests() {
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || {
            echo "test-package: debian/tests skipped: installing the package takes root, and sudo asks for a password"
            return 0
        }
        sudo=(sudo -n)
    fi
    local lock=/run/lock/quelbor-package-tests.lock
    [ -e "$lock" ] || : >"$lock"
    exec 9<"$lock"
    flock 9
    if dpkg-query -W -f='${Status}' quelbor 2>/dev/null | grep -q 'ok installed'; then
        echo "test-package: debian/tests skipped: a quelbor package is installed here, which they would replace"
        return 0
    fi
    purge_package=("${sudo[@]}" dpkg --purge quelbor)
    # What autopkgtest writes through sudo is root's: it is removed through sudo too.
    remove_output=("${sudo[@]}" rm -rf "$work/autopkgtest")
    if ! "${sudo[@]}" autopkgtest --output-dir "$work/autopkgtest" "$1" "$2" -- null \
        >"$work/autopkgtest.log" 2>&1; then
        cat "$work/autopkgtest.log" >&2
        tail -n +1 "$work"/autopkgtest/*-std{out,err} >&2 2>/dev/null || true
        fail "the package's own tests (debian/tests) failed on it installed (above)"
    fi
    grep -E '^(render-demo|lv2-bundle-listed) ' "$work/autopkgtest/summary"
    echo "test-package: debian/tests passed on the package installed by autopkgtest's null runner"
}

work=$(mktemp -d)
purge_package=()
remove_output=()
cleanup() {
    [ ${#purge_package[@]} -eq 0 ] || "${purge_package[@]}" >/dev/null
    [ ${#remove_output[@]} -eq 0 ] || "${remove_output[@]}"
    rm -rf "$work"
}
trap cleanup EXIT
scripts/package.sh | tee "$work/package.out"
deb=$(tail -n 1 "$work/package.out")
echo "test-package: built $deb, with no lintian error or warning"
version=$(dpkg-deb -f "$deb" Version)
root=$work/root
dpkg-deb -x "$deb" "$root"

expected=tests/package/files.txt
diff -u "$expected" <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sort) ||
    fail "the package's files (+) are not those of $expected (-)"

# debhelper computes them from what the files are linked with: the modules need only the C
# library; the tool libsndfile, lilv (for the LV2 plug-ins it plays) and the C++ runtime besides.
depends=$(dpkg-deb -f "$deb" Depends | sed -E 's/ \([^)]*\)//g')
expected_depends="libc6, libgcc-s1, liblilv-0-0, libsndfile1, libstdc++6"
[ "$depends" = "$expected_depends" ] ||
    fail "the package depends on $depends, not on $expected_depends"

# The build ran in build-deb/ inside this folder: a file naming it would not work elsewhere.
# zgrep reads the compressed files (the manual page, the changelog) as well as the others.
top=$(pwd -P)
while IFS= read -r -d '' file; do
    ! zgrep -qaF -- "$top" "$file" || fail "${file#"$root"} names the build folder $top"
done < <(find "$root" -type f -print0)

# Each plug-in folder the package fills is the virtual package of its format, as Debian's hosts
# and plug-in packages name them, and nothing else is provided.
formats=$(grep -oE '^\./usr/lib/[^/]+/Quelbor[^/]*/?$' "$expected" | cut -d/ -f4 | sort -u)
expected_provides=$(for format in $formats; do printf '%s-plugin\n' "$format"; done)
provides=$(dpkg-deb -f "$deb" Provides | tr -d ' ' | tr , '\n' | sort)
[ "$provides" = "$expected_provides" ] ||
    fail "the package provides $(echo $provides), not the formats it holds: $(echo $expected_provides)"
for format in clap lv2 vst vst3; do
    grep -qxF "$format-plugin" <<<"$provides" || fail "the package does not provide $format-plugin"
done

# The documents are those of the commit packaged: the README, the upstream changelog as Debian
# names it, and the demo, left uncompressed as an example for the tool to read.
doc=$root/usr/share/doc/quelbor
for pair in README.md:README.md.gz CHANGELOG.md:changelog.gz examples/demo.mid:examples/demo.mid; do
    zcat -f "$doc/${pair#*:}" | cmp -s - <(git show "HEAD:${pair%%:*}") ||
        fail "/usr/share/doc/quelbor/${pair#*:} is not the committed ${pair%%:*}"
done

# check_module FOLDER EXPORTS [FILE NAME]
check_module() {
    local name=${3:-Quelbor.so}
    cmake -DMODULE="$root/$1/$name" -DBUILD_DIR="$root/$1" -DEXPORTS="$2" -DNAME="$name" \
        -DNM=nm -DREADELF=readelf -P tests/plugin/CheckModule.cmake
}
check_module usr/lib/vst VSTPluginMain,main
check_module usr/lib/lv2/Quelbor.lv2 lv2_descriptor
check_module usr/lib/clap clap_entry Quelbor.clap
check_module "usr/lib/vst3/Quelbor.vst3/Contents/$(uname -m)-linux" GetPluginFactory,ModuleEntry,ModuleExit

tool=$root/usr/bin/quelbor-render
"$tool" --info | grep -xF "plug-in:     $root/usr/lib/vst/Quelbor.so" >/dev/null ||
    fail "the packaged tool does not load the packaged plug-in by default: $("$tool" --info | head -n 1)"
[ "$("$tool" --version)" = "quelbor-render ${version%-*}" ] ||
    fail "package version $version, but the packaged tool says: $("$tool" --version)"
"$tool" --quiet examples/demo.mid "$work/packaged.wav"
"$build_dir/quelbor-render" --quiet examples/demo.mid "$work/built.wav"
cmp "$work/packaged.wav" "$work/built.wav" ||
    fail "the packaged tool and plug-in render examples/demo.mid otherwise than $build_dir/ does"
echo "test-package: the packaged tool and plug-in render examples/demo.mid as $build_dir/ does, bit for bit"

# The upstream tarball, made again from the same commit in another folder, later, in another
# time zone and with another umask, is the same file, and each file in it has the commit's time:
# it is made from the commit alone. Unpacked with debian/, the source package is the committed
# tree, file for file.
tarball=$(dirname "$deb")/quelbor_${version%-*}.orig.tar.gz
again=$(umask 0077 && TZ=Pacific/Kiritimati scripts/release-tarball.sh "$work/again" HEAD)
cmp "$tarball" "$again" || fail "the upstream tarball made twice from HEAD differs"
committed_at=$(date -u -d "@$(git log -1 --format=%ct HEAD)" '+%F %T')
times=$(tar --utc --full-time -tvzf "$tarball" | awk '{print $4, $5}' | sort -u)
[ "$times" = "$committed_at" ] ||
    fail "the upstream tarball's files are dated $(echo $times), not at HEAD's commit, $committed_at"
dsc=$(dirname "$deb")/quelbor_$version.dsc
dpkg-source --no-check -x "$dsc" "$work/source" >/dev/null
mkdir "$work/committed"
git archive HEAD | tar -xf - -C "$work/committed"
# (.pc is dpkg-source's record of the patches it applied: none.)
diff -r --exclude=.pc "$work/committed" "$work/source" >&2 ||
    fail "the source package unpacks to other files than HEAD's (above)"
echo "test-package: the source package is HEAD's tree, and its upstream tarball the same bytes when made again"

run_package_tests "$deb" "$dsc"
