#!/usr/bin/env bash
# scripts/run builds only what it starts, scripts/test builds everything, and a machine set up by
# scripts/common.sh has what the format check needs. Runs copies of the scripts against stubs of
# cmake, ctest and dpkg-query, so nothing is built or installed.
set -euo pipefail
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/root/scripts" "$TMP/bin" "$TMP/root/build/cli" "$TMP/root/build/app"
cp "$SRC/common.sh" "$SRC/run" "$SRC/test" "$TMP/root/scripts/"
LOG="$TMP/log"
for tool in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$LOG" >"$TMP/bin/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$TMP/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$TMP/root/build/cli/velmora-tinto-cli"
printf '#!/bin/sh\necho "editor $*" >>"%s"\n' "$LOG" >"$TMP/root/build/app/velmora-tinto"
chmod +x "$TMP/bin/"* "$TMP/root/build/cli/velmora-tinto-cli" "$TMP/root/build/app/velmora-tinto"
export PATH="$TMP/bin:$PATH" QT_QPA_PLATFORM=offscreen
fail=0

: >"$LOG"
bash "$TMP/root/scripts/run" >/dev/null
build=$(grep '^cmake --build' "$LOG")
case "$build" in
*" --target velmora-tinto velmora-tinto-cli") ;;
*) echo "scripts/run builds: $build (expected only velmora-tinto velmora-tinto-cli)"; fail=1 ;;
esac
grep -q '^editor ' "$LOG" || { echo "scripts/run did not start the editor"; fail=1; }

: >"$LOG"
env -u CI -u VT_TEST_ASAN bash "$TMP/root/scripts/test" >/dev/null
build=$(grep '^cmake --build' "$LOG")
case "$build" in
*--target*) echo "scripts/test builds only some targets: $build"; fail=1 ;;
esac

# shellcheck source=/dev/null
source "$TMP/root/scripts/common.sh"
printf '%s\n' "${PACKAGES[@]}" | grep -qx clang-format ||
    { echo "scripts/common.sh does not install clang-format: the format check would be skipped"; fail=1; }
exit $fail
