#!/usr/bin/env bash
# Makes the upstream release tarball of the committed tree: quelbor_<version>.orig.tar.gz in the
# folder given (default build-deb/), holding quelbor-<version>/ and every file of the commit
# (HEAD, or the one given second) but debian/, whose packaging the Debian source package carries
# apart. Prints the tarball's path.
#
# The same commit gives the same bytes, wherever and whenever it is made: git archive reads the
# commit, not the work tree, lists its files in the tree's order, gives each the commit's time and
# no owner, and gzip -n stores no name or time of its own. The settings of git that would change
# the files' modes or line ends are fixed here, whatever the user's configuration says. The version is the upstream part of the
# newest entry of the commit's debian/changelog, which the tests hold to the project's.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-deb}
commit=${2:-HEAD}

git rev-parse --verify --quiet "$commit^{commit}" >/dev/null || {
    echo "release-tarball: $commit is not a commit of $PWD" >&2
    exit 1
}
version=$(git show "$commit:debian/changelog" | dpkg-parsechangelog -l - -S Version)
upstream=${version%-*}
tarball=$out/quelbor_$upstream.orig.tar.gz
mkdir -p "$out"
git -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="quelbor-$upstream/" "$commit" -- . ':(exclude)debian' |
    gzip -9 -n >"$tarball.part"
mv "$tarball.part" "$tarball"
echo "$tarball"
