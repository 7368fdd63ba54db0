#!/bin/bash
# kill_saves.sh CLI [ROUNDS] [SEED]: saves in a loop are killed with SIGKILL at a random moment;
# the next command finds the image exactly as before or after the save it cut, every sector valid.
set -euo pipefail
cli=$1
rounds=${2:-12}
RANDOM=${3:-20261222}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
image=$dir/kill.bin
"$cli" sample "$image"

colours() { printf "$1 %.0s" {1..15}; }
red=$(colours 1F00)
green=$(colours E003)
"$cli" set-palette "$image" 5 --kit 1 $red
"$cli" set-classes "$image" 5 Bianco Nero # a loop killed before its first class save finds these

cut=0
for ((round = 1; round <= rounds; round++)); do
    # One save after the other, each of both kits, and classes between them.
    # In a process group of its own, so that the loop and the save it is in die at once.
    setsid bash -c '
        while true; do
            "$0" set-palette "$1" 5 --kit 1 $2 >/dev/null 2>&1
            "$0" set-classes "$1" 5 Nero Celeste >/dev/null 2>&1
            "$0" set-palette "$1" 5 --kit 1 $3 >/dev/null 2>&1
            "$0" set-classes "$1" 5 Bianco Nero >/dev/null 2>&1
        done' "$cli" "$image" "$green" "$red" &
    looper=$!
    sleep "0.$(printf %03d $((RANDOM % 150 + 20)))"
    kill -KILL -- "-$looper"
    wait "$looper" 2>/dev/null || true
    flock -w 10 "$image" true # the killed save's lock goes with it, though it may not be reaped yet

    # Any command first resolves what the kill left: verify checks every sector.
    report=$("$cli" verify "$image" 2>"$dir/err") || {
        echo "round $round: verify failed: $report $(cat "$dir/err")"
        exit 1
    }
    grep -q "non si era concluso" "$dir/err" && cut=$((cut + 1))
    case "$report" in *"damaged: none"*) ;; *)
        echo "round $round: damaged sectors after the kill: $report"
        exit 1
        ;;
    esac
    kit=$("$cli" palette "$image" 5 --kit 1)
    if [ "$kit" != "${red% }" ] && [ "$kit" != "${green% }" ]; then
        echo "round $round: the kit is neither the old nor the new one: $kit"
        exit 1
    fi
    classes=$("$cli" classes "$image" 5)
    case "$classes" in *Nero*) ;; *)
        echo "round $round: classes are neither pair: $classes"
        exit 1
        ;;
    esac
done
"$cli" history "$image" >/dev/null
echo "$rounds kills ($cut in the middle of a save), each left the image whole"
