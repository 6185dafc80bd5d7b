#!/usr/bin/env bash
# Whether a play program's result depends on the machine's load: the program
# is run alone, then COPIES copies of it at once pinned to the first CORES
# cores (taskset). Every run must pass and write the same trail as the run
# alone: the game time, the scene, where each character stands and every
# scene variable, each second of game time (written where PLAY_TRAIL says).
#
#   tools/play_under_load.sh <build dir> <program> [copies=8] [cores=2]
#
# Exit status 0 when every run passed with the same trail; the runs' logs
# and trails stay in the folder it names.
set -u
build=${1:?build dir}
program=${2:?program name, e.g. e2e_play_1_7_tests}
copies=${3:-8}
cores=${4:-2}
binary="$build/$program"
[ -x "$binary" ] || { echo "no program $binary" >&2; exit 2; }
out=$(mktemp -d "${TMPDIR:-/tmp}/play-under-load-XXXXXX")
pin="0-$((cores - 1))"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

run() { # run <name> [taskset args...]
  local name=$1; shift
  local t0=$SECONDS
  PLAY_TRAIL="$out/$name.trail" "$@" "$binary" > "$out/$name.log" 2>&1
  local status=$?
  echo "$name: status $status, $((SECONDS - t0)) s, $(wc -l < "$out/$name.trail" 2>/dev/null || echo 0) trail lines"
  return $status
}

failed=0
run alone || failed=1
pids=()
for i in $(seq 1 "$copies"); do
  run "loaded-$i" taskset -c "$pin" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
for i in $(seq 1 "$copies"); do
  if ! cmp -s "$out/alone.trail" "$out/loaded-$i.trail"; then
    echo "loaded-$i: its trail differs from the run alone's:"
    diff "$out/alone.trail" "$out/loaded-$i.trail" | head -5
    failed=1
  fi
done
[ -s "$out/alone.trail" ] || { echo "the run alone wrote no trail"; failed=1; }
echo "logs and trails in $out"
if [ $failed -eq 0 ]; then
  echo "$program: every run passed with the same trail ($copies copies on cores $pin)"
fi
exit $failed
