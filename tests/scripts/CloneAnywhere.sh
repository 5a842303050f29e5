#!/usr/bin/env bash
# shellcheck disable=SC2317 # the rows' functions are called through row
# The quick tests from a clone of the committed tree made where users make one, and run as they
# run them. The rows:
#   clone          HEAD cloned into a private folder (0700, as root's home and mktemp's folders
#                  are), at a path with a space, an apostrophe and letters beyond ASCII, and
#                  scripts/test-quick.sh run there: the build and every test of the clone's.
#   tmpdir, no-home, read-only-home, umask-077, c-locale, utf-8-locale
#                  the clone's build again, one trait of the environment changed, over the tests
#                  labelled environment only: those that read TMPDIR, HOME, the umask or the
#                  locale (the tool's tests, the install tests, the scripts). Building and running
#                  everything for each row would cost minutes a row for tests that read none.
#   not-root       root only: the clone given to nobody, a user without sudo, and
#                  scripts/test-quick.sh run by that user, the packages being installed; the tests
#                  that need root say once that they are skipped.
# Left out of the rows: a double quote in the path, where CMake 3.25 cannot configure any build
# (its compiler check fails); the real hosts' long sessions, which their crash tests, kept, share
# with them up to the plug-in's crash (what the path and TMPDIR change is in that part); this
# test itself (label clone).
#
#   CloneAnywhere.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
if ! head=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null); then
    echo "skipped: $source_dir is not a git work tree, so there is no committed tree to clone"
    exit 77
fi
# The same private folder in every run by this user: the real hosts' tests name their JACK
# servers by the build's path, and JACK's registry, shared by the machine's users, keeps the name
# of a server that was killed until one of that name starts again; it holds eight.
root=${TMPDIR:-/tmp}/quelbor-clone-test-$(id -u)
if [ -e "$root" ]; then
    [ -O "$root" ] || {
        echo "FAILED: $root is another user's; this test cannot make its clone there"
        exit 1
    }
    rm -rf "$root"
fi
mkdir -m 0700 "$root"
trap 'rm -rf "$root"' EXIT
clone="$root/dir with space/it's ünï/quelbor"
mkdir -p "$(dirname "$clone")"
git clone -q --no-checkout "$source_dir" "$clone"
git -C "$clone" checkout -q --detach "$head"

long_runs='^(ardour\.scan_play_export|qtractor\.scan_play_record|muse\.play_record|lmms\.render_32_bit_dll)$'
environment_tests=(ctest --test-dir "$clone/build" --output-on-failure -j "$(nproc)" -L environment)
failed=0
# Runs one row, its output kept in the row's log and shown if it fails.
#   row name command...
row() {
    local name=$1 start=$SECONDS
    shift
    if "$@" >"$root/$name.log" 2>&1; then
        echo "$name: passed in $((SECONDS - start)) s"
    else
        echo "$name: FAILED after $((SECONDS - start)) s; its output:"
        cat "$root/$name.log"
        failed=1
    fi
}

quick_tests() {
    (cd "$clone" && scripts/test-quick.sh -E "$long_runs")
}

# A home the tests may not write in: for root, who may write in any folder, one mounted read-only
# in a mount namespace of the row's own.
read_only_home() {
    local home=$root/read-only-home
    mkdir -p "$home"
    if [ "$(id -u)" -ne 0 ]; then
        chmod 0555 "$home"
        HOME=$home "${environment_tests[@]}"
        return
    fi
    # shellcheck disable=SC2016 # the inner shell expands them
    unshare --mount --propagation private bash -c \
        'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && export HOME=$1 && shift &&
         exec "$@"' read-only-home "$home" "${environment_tests[@]}"
}

# The user without sudo runs the quick tests in the clone, made theirs, with a home of their own.
not_root() {
    local nobody
    nobody=$(id -u nobody)
    mkdir -p "$root/home"
    chown -R nobody "$root"
    # shellcheck disable=SC2016 # the inner shell expands them
    setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups env HOME="$root/home" \
        bash -c 'cd "$1" && scripts/test-quick.sh -E "$2"' not-root "$clone" "$long_runs" &&
        grep -q "^test-quick: not run as root" "$root/not-root.log"
}

row clone quick_tests
# A temporary folder that others may enter, as /tmp is: the tool's tests run it as another user.
public=$(mktemp -d)
trap 'rm -rf "$root" "$public"' EXIT
temporary="$public/temporary folder ünï"
mkdir "$temporary"
chmod 0755 "$public" "$temporary"
row tmpdir env TMPDIR="$temporary" "${environment_tests[@]}"
row no-home env -u HOME "${environment_tests[@]}"
row read-only-home read_only_home
row umask-077 bash -c 'umask 077 && exec "$@"' umask-077 "${environment_tests[@]}"
row c-locale env LANG=C LC_ALL=C "${environment_tests[@]}"
row utf-8-locale env LANG=C.UTF-8 LC_ALL=C.UTF-8 "${environment_tests[@]}"
if [ "$(id -u)" -eq 0 ]; then
    row not-root not_root
else
    echo "not-root: skipped: this test runs as a user already, and making another user's clone" \
        "needs root"
fi
exit $failed
