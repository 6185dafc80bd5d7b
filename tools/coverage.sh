#!/usr/bin/env bash
# Line coverage of the game and the engine, measured in a build of its own
# (build-coverage for play, build-coverage-suite for the whole suite: GCC
# --coverage, no optimisation, no benchmarks). The two stay apart: play builds
# only its own programs, and the notes of suite-only objects compiled against
# older sources would not match the play build's.
#   tools/coverage.sh          the programs that play the sample world (the
#                              tests labelled "play": the end-to-end test, the
#                              soak and every other game-on-data program)
#   tools/coverage.sh suite    the whole test suite
# Every program links the counters' writer, __gcov_dump, which
# plat::StopProcess calls before it ends a process without exit handlers
# (grix's quit, a quit signal, a stop, a test's child process), so that such
# a process writes its counters too.
# Prints the share of lines run for each folder under src/ (each file counted
# in the folder that holds it), then the totals of the game (src/common and
# src/game), the engine (src/vix and src/pkg) and the stand-ins
# (src/platform). Headers under include/ are not counted. The gcovr summary
# stays in <build folder>/coverage-<mode>.json. JOBS sets the parallel
# compile jobs and test programs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-play}
case "$mode" in
  play) select=(-L play) ;;
  suite) select=() ;;
  *)
    echo "usage: $0 [play|suite]" >&2
    exit 2
    ;;
esac

if ! command -v gcovr >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq gcovr
fi

dir=build-coverage
[ "$mode" = suite ] && dir=build-coverage-suite
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIX_BENCH=OFF \
  -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage -Wl,-u,__gcov_dump"
if [ "$mode" = play ]; then
  # Only the play programs (and what they need: the libraries, the tools that
  # write data/): one target per program, named by its tests ("<program>:<shard>").
  mapfile -t targets < <(ctest --test-dir "$dir" -N -L play |
    sed -n 's/^ *Test *#[0-9]*: \([A-Za-z0-9_]*\).*/\1/p' | sort -u)
  [ ${#targets[@]} -gt 0 ] || { echo "no test labelled play" >&2; exit 1; }
  cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" --parallel "$jobs"
fi

# The counts of the build itself (the tools writing data/) are not play.
find "$dir" -name '*.gcda' -delete
# The play programs run on real time (the play-through's party can lose a
# fight on a starved machine): no more of them at once than JOBS.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 1200 \
  "${select[@]}" || echo "some tests failed; the figures cover what ran" >&2

summary=$dir/coverage-$mode.json
# Programs run side by side can leave a counter gcov prints as "taken -1";
# gcovr skips such a line instead of stopping.
gcovr --root . --object-directory "$dir" --filter 'src/' -j "$(nproc)" --gcov-ignore-parse-errors \
  --json-summary "$summary" "$dir" >/dev/null
python3 - "$summary" "$mode" <<'EOF'
import json, os, sys
files = json.load(open(sys.argv[1]))["files"]
folders, groups = {}, {}
def group(path):
    if path.startswith(("src/common/", "src/game/")):
        return "game (src/common, src/game)"
    if path.startswith(("src/vix/", "src/pkg/")):
        return "engine (src/vix, src/pkg)"
    return "stand-ins (src/platform)"
for f in files:
    path = f["filename"]
    for table, key in ((folders, os.path.dirname(path)), (groups, group(path))):
        covered, total = table.get(key, (0, 0))
        table[key] = (covered + f["line_covered"], total + f["line_total"])
def row(name, covered, total):
    share = 100.0 * covered / total if total else 0.0
    print(f"{name:<40} {covered:>7} {total:>7} {share:>6.1f}%")
print(f"line coverage ({sys.argv[2]})")
print(f"{'folder':<40} {'run':>7} {'lines':>7} {'share':>7}")
for name in sorted(folders):
    row(name, *folders[name])
print()
for name in sorted(groups):
    row(name, *groups[name])
EOF
