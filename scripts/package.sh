#!/usr/bin/env bash
# Builds the Debian package quelbor_<version>_<arch>.deb from debian/ into build-deb/, checks it
# with lintian (an error or a warning fails), and prints the package's path as its last line.
#
# dpkg-buildpackage writes into the tree it builds (its build folder, debian/quelbor/, debhelper's
# logs) and leaves the packages in the folder above, so the package is built from a copy of the
# sources in build-deb/, and nothing of the work tree or of build/ is touched. build-deb/ is this
# script's own folder, emptied on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
git rev-parse --git-dir >/dev/null 2>&1 || {
    echo "package: $PWD is not a git checkout, whose files package.sh would know" >&2
    exit 1
}

out=build-deb
version=$(dpkg-parsechangelog -S Version)
source_dir=$out/quelbor-${version%-*}
rm -rf "$out"
mkdir -p "$source_dir"
# The files git would commit, as they are now: tracked and new ones, less what .gitignore leaves
# out (the build folders) and what was deleted.
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        if [ -e "$file" ]; then printf '%s\0' "$file"; fi
    done |
    tar --null --files-from=- -cf - | tar -xf - -C "$source_dir"

echo "Building the Debian package in $out/"
log=$out/build.log
# debhelper compiles on one core unless told otherwise.
options=${DEB_BUILD_OPTIONS:-}
[[ $options == *parallel=* ]] || options="${options:+$options }parallel=$(nproc)"
if ! (cd "$source_dir" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
    cat "$log" >&2
    echo "package: dpkg-buildpackage failed (its output is above, and in $log)" >&2
    exit 1
fi
grep -E '^(dpkg-(shlibdeps|gencontrol)|dh_[a-z]+): (warning|error)' "$log" >&2 || true

deb=$out/quelbor_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ] || {
    echo "package: dpkg-buildpackage did not write $deb" >&2
    exit 1
}
echo "Checking it with lintian"
lintian --fail-on error,warning "$deb" || {
    echo "package: lintian reports an error or a warning (above)" >&2
    exit 1
}
echo "$PWD/$deb"
