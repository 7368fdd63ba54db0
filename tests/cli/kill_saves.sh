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

# Saves of several stretches (a patch, a repair) and undo and redo of several steps, killed at
# each of their writes in turn: the next command finds the image exactly as before or as after.
command -v strace >/dev/null || { echo "strace missing: the writes are not cut one by one"; exit 0; }
start=$dir/start.bin
after=$dir/after.bin
# kill_each NAME COMMAND...: $start (and $start.journal, when there is one) is the image before.
kill_each() {
    local name=$1 w=0 rc cuts=0
    shift
    while :; do
        w=$((w + 1))
        cp "$start" "$image"
        rm -f "$image.journal"*
        [ -e "$start.journal" ] && cp "$start.journal" "$image.journal"
        # Through sh, which says nothing of a child killed.
        rc=$(sh -c 'strace -f -o /dev/null -e inject=pwrite64:signal=KILL:when="$0" "$@" \
            >/dev/null 2>&1; echo $?' "$w" "$cli" "$@")
        "$cli" verify "$image" >/dev/null 2>"$dir/err" || true
        if cmp -s "$image" "$start"; then
            [ $rc -eq 0 ] && { echo "$name, write $w: reported done, left as before"; exit 1; }
        elif cmp -s "$image" "$after"; then
            [ $rc -eq 0 ] || [ $rc -eq 1 ] || { echo "$name, write $w: killed, yet left as after"; exit 1; }
        else
            echo "$name, write $w: neither before nor after: $(cat "$dir/err")"
            exit 1
        fi
        [ $rc -ne 0 ] || break
        cuts=$((cuts + 1))
    done
    echo "$name: cut at each of $cuts writes, each left it whole"
}

"$cli" sample "$start" --force >/dev/null
rm -f "$start.journal"*
cp "$start" "$dir/changed.bin"
"$cli" set-palette "$dir/changed.bin" 0 --kit 1 $green --no-journal >/dev/null
"$cli" set-palette "$dir/changed.bin" 85 --kit 2 $red --no-journal >/dev/null
"$cli" set-classes "$dir/changed.bin" 10 Nero Celeste --no-journal >/dev/null
"$cli" make-patch "$start" "$dir/changed.bin" "$dir/p.ppf" >/dev/null
cp "$start" "$after"
"$cli" apply-patch "$after" "$dir/p.ppf" >/dev/null
rm -f "$after.journal"*
kill_each "apply-patch of three stretches" apply-patch "$image" "$dir/p.ppf"

for offset in $((200 * 2352 + 500)) $((700 * 2352 + 900)); do
    printf '\x55' | dd of="$start" bs=1 seek=$offset conv=notrunc status=none
done
cp "$start" "$after"
"$cli" repair "$after" >/dev/null
rm -f "$after.journal"*
kill_each "repair of two sectors" repair "$image"

# Three saves; undone together, then redone together.
"$cli" sample "$start" --force >/dev/null
rm -f "$start.journal"*
cp "$start" "$after"
"$cli" set-palette "$start" 0 --kit 1 $green >/dev/null
"$cli" set-classes "$start" 10 Nero Celeste >/dev/null
"$cli" set-palette "$start" 85 --kit 2 $red >/dev/null
kill_each "undo of three steps" undo "$image" --steps 3
cp "$start" "$dir/saved.bin"
"$cli" undo "$start" --steps 3 >/dev/null
cp "$dir/saved.bin" "$after"
kill_each "redo of three steps" redo "$image" --steps 3
