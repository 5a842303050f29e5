#!/usr/bin/env bash
# Counts the instructions of fixed renders under callgrind and prints the ratios plug-in / bare
# loop, the LV2 and CLAP builds / VST module and the VST3 build / VST module, with the goals. The
# counts do not move with machine load, unlike the times that quelbor_benchmarks reports. Exits 1
# when a goal is missed.
#
#   bench/instruction-ratios.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
counter=${1:-build}/bench/quelbor_count_instructions
blocks=32
frames=$((blocks * 512))
events=255 # over every block of the busy cases: a full queue

command -v valgrind >/dev/null || {
    echo "valgrind is missing: scripts/install-deps.sh bench" >&2
    exit 2
}
[ -x "$counter" ] || {
    echo "$counter is missing: scripts/build.sh" >&2
    exit 2
}

# Instructions executed inside the counted*() functions for one render.
count() {
    local collected
    collected=$(valgrind --tool=callgrind --collect-atstart=no '--toggle-collect=counted*' \
        --callgrind-out-file=/dev/null "$counter" "$blocks" "$@" 2>&1 |
        awk '/Collected :/ { print $4 }')
    [ -n "$collected" ] || {
        echo "callgrind counted nothing for: $counter $blocks $*" >&2
        return 1
    }
    echo "$collected"
}

counts=""
for voices in 0 1 4 8; do
    row="$voices"
    for render in "bare $voices 0" "module $voices 0" "module $voices $events" \
        "linked $voices 0" "linked $voices $events" "lv2 $voices 0" "lv2 $voices $events" \
        "clap $voices 0" "clap $voices $events"; do
        # shellcheck disable=SC2086 # a render is words of arguments
        instructions=$(count $render)
        row+=" $instructions"
    done
    counts+="$row"$'\n'
done
instructions=$(count module 0 "$events" events-only)
counts+="events $instructions"

# VST3 has no events for controllers, so its blocks carry poly pressure, and so do the module's
# blocks it is compared with.
vst3_counts=""
for voices in 0 1 4 8; do
    row="$voices"
    for render in "module $voices 0" "vst3 $voices 0" "module $voices $events pressure" \
        "vst3 $voices $events"; do
        # shellcheck disable=SC2086 # a render is words of arguments
        instructions=$(count $render)
        row+=" $instructions"
    done
    vst3_counts+="$row"$'\n'
done

# A goal's line for both tables: the ratio with `digits` decimals against the goal, met or
# MISSED; a table with a goal missed ends its awk with status 1.
verdict='
    function verdict(ratio, goal) {
        if (ratio > goal)
            missed = 1
        return sprintf("%." digits "f (goal <= %.2f: %s)", ratio, goal,
            ratio <= goal ? "met" : "MISSED")
    }'

goals_status=0
echo "$counts" | awk -v blocks="$blocks" -v frames="$frames" -v events="$events" -v digits=3 \
    "$verdict"'
    BEGIN {
        printf "Instructions per frame under callgrind, %d blocks of 512 frames\n", blocks
        print "(module: the built Quelbor.so as a host loads it; linked: the class linked in;"
        print " lv2: run() of the built Quelbor.lv2 through lilv;"
        print " clap: process() of the built Quelbor.clap through its clap_entry;"
        printf " +%d ev: %d events over every block, processEvents included)\n", events, events
        printf "%6s %8s %8s %8s %8s %8s %8s %8s %8s %8s %12s %12s %12s %11s %11s %12s %11s\n",
            "voices", "bare", "module", "+ev", "linked", "+ev", "lv2", "+ev", "clap", "+ev",
            "module/bare", "+ev/bare", "ev/none", "lv2/module", "+ev", "clap/module", "+ev"
    }
    $1 == "events" {
        printf "processEvents alone: %.1f instructions per event\n", $2 / (blocks * events)
        next
    }
    {
        printf "%6d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %12.3f %12.3f %12.3f " \
            "%11.3f %11.3f %12.3f %11.3f\n",
            $1, $2 / frames, $3 / frames, $4 / frames, $5 / frames, $6 / frames, $7 / frames,
            $8 / frames, $9 / frames, $10 / frames, $3 / $2, $4 / $2, $4 / $3, $7 / $3, $8 / $4,
            $9 / $3, $10 / $4
        plain[$1] = $3 / $2
        busy[$1] = $4 / $3
        lv2[$1] = $7 / $3
        lv2busy[$1] = $8 / $4
        clap[$1] = $9 / $3
        clapbusy[$1] = $10 / $4
    }
    END {
        print "Goals, through the module:"
        print "  8 voices, plug-in / bare loop:     " verdict(plain[8], 1.05)
        print "  1 voice, plug-in / bare loop:      " verdict(plain[1], 1.25)
        print "  8 voices, with events / without:   " verdict(busy[8], 1.05)
        print "The LV2 build against the module:"
        print "  8 voices, run() / processReplacing: " verdict(lv2[8], 1.02)
        print "  the same with events:               " verdict(lv2busy[8], 1.02)
        print "The CLAP build against the module, process() / processReplacing:"
        print "  0 voices:                           " verdict(clap[0], 1.02)
        print "  1 voice:                            " verdict(clap[1], 1.02)
        print "  8 voices:                           " verdict(clap[8], 1.02)
        print "  8 voices with events:               " verdict(clapbusy[8], 1.02)
        exit missed
    }' || goals_status=$?

echo "$vst3_counts" | awk -v frames="$frames" -v events="$events" -v digits=4 "$verdict"'
    BEGIN {
        print "The VST3 build against the module (vst3: process() of the built Quelbor.vst3 through"
        printf " GetPluginFactory; +%d ev: %d poly pressure events over every block, in both)\n",
            events, events
        printf "%6s %8s %8s %8s %8s %11s %11s %14s\n", "voices", "module", "vst3", "+ev",
            "vst3+ev", "vst3/module", "+ev", "ev: extra/ev"
    }
    NF == 5 {
        printf "%6d %8.1f %8.1f %8.1f %8.1f %11.4f %11.4f %14.1f\n", $1, $2 / frames,
            $3 / frames, $4 / frames, $5 / frames, $3 / $2, $5 / $4,
            ($5 - $4) / (frames / 512 * events)
        plain[$1] = $3 / $2
        busy[$1] = $5 / $4
    }
    END {
        print "Goals:"
        print "  0 voices, process / processReplacing:  " verdict(plain[0], 1.02)
        print "  1 voice:                               " verdict(plain[1], 1.02)
        print "  8 voices:                              " verdict(plain[8], 1.02)
        print "  8 voices, with events:                 " verdict(busy[8], 1.02)
        exit missed
    }' || exit 1
exit "$goals_status"
