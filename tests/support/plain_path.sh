# shellcheck shell=bash
# A path without spaces, quotes or letters beyond ASCII to a folder whose own path may hold them,
# for the scripts that hand paths to a real host: LD_PRELOAD splits at spaces, and a host may
# write a path unquoted into its own command lines or session files. Sourced, not run.

# Prints the path of a new folder, private, under TMPDIR, or under /tmp where TMPDIR's own path is
# not plain.
#   plain_folder
plain_folder() {
    local base=${TMPDIR:-/tmp}
    [[ "$base" =~ ^[A-Za-z0-9/._-]+$ ]] || base=/tmp
    mktemp -d "$base/quelbor-plain.XXXXXX"
}

# Prints the path of a new link to `target`, in a plain folder of its own (plain_folder);
# remove_plain_link removes the folder.
#   plain_link target
plain_link() {
    local folder
    folder=$(plain_folder) || return 1
    ln -s "$1" "$folder/link" || return 1
    echo "$folder/link"
}

# Removes the folder of a link that plain_link made; the link's target stays.
#   remove_plain_link link
remove_plain_link() {
    if [ -L "$1" ]; then rm -rf "$(dirname "$1")"; fi
}
