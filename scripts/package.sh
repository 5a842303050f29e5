#!/usr/bin/env bash
# Builds the Debian source package and the binary package of the committed tree (HEAD) into
# build-deb/: the upstream tarball quelbor_<version>.orig.tar.gz (scripts/release-tarball.sh),
# the source package (.dsc and .debian.tar.xz) and quelbor_<version>_<arch>.deb. lintian checks
# them all, the source package with the binary one, and an error or a warning fails. The
# package's path is the last line printed.
#
# The package is what a release of HEAD would be: changes not committed are not in it (the
# script says so when there are some). It is built from the tarball unpacked in build-deb/ with
# HEAD's debian/ beside it, since dpkg-buildpackage writes into the tree it builds (its build
# folder, debian/quelbor/, debhelper's logs) and leaves the packages in the folder above: nothing
# of the work tree or of build/ is touched. build-deb/ is this script's own folder, emptied on
# every run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
git rev-parse --verify --quiet HEAD >/dev/null || {
    echo "package: $PWD is not a git checkout with a commit, which package.sh would package" >&2
    exit 1
}
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "package: the changes not committed in $PWD are not packaged: HEAD is" >&2

out=build-deb
version=$(git show HEAD:debian/changelog | dpkg-parsechangelog -l - -S Version)
source_dir=$out/quelbor-${version%-*}
rm -rf "$out"
tarball=$(scripts/release-tarball.sh "$out" HEAD)
tar -xzf "$tarball" -C "$out"
git archive HEAD debian | tar -xf - -C "$source_dir"

echo "Building the Debian source and binary packages in $out/"
log=$out/build.log
# debhelper compiles on one core unless told otherwise.
options=${DEB_BUILD_OPTIONS:-}
[[ $options == *parallel=* ]] || options="${options:+$options }parallel=$(nproc)"
if ! (cd "$source_dir" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc) >"$log" 2>&1; then
    cat "$log" >&2
    echo "package: dpkg-buildpackage failed (its output is above, and in $log)" >&2
    exit 1
fi
grep -E '^(dpkg-(source|shlibdeps|gencontrol)|dh_[a-z]+): (warning|error)' "$log" >&2 || true

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
changes=$out/quelbor_${version}_$arch.changes
deb=$out/quelbor_${version}_$arch.deb
for file in "$changes" "$deb" "$out/quelbor_$version.dsc"; do
    [ -f "$file" ] || {
        echo "package: dpkg-buildpackage did not write $file" >&2
        exit 1
    }
done
echo "Checking the source and binary packages with lintian"
lintian --fail-on error,warning "$changes" || {
    echo "package: lintian reports an error or a warning (above)" >&2
    exit 1
}
echo "$PWD/$deb"
