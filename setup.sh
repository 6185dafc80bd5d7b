#!/usr/bin/env bash
# Set-up and build entry point.
#   ./setup.sh game   install what is missing, build, and run grix on data/
#   ./setup.sh test   install what is missing, build, and run the test suite
#   ./setup.sh asan   the test suite in the AddressSanitizer/UBSan build, every
#                     source compiled on its own (no unity batches)
#   ./setup.sh single the test suite with every source compiled on its own,
#                     without sanitizers
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config ccache mold
  libtinyxml2-dev libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  libstb-dev libmpg123-dev libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev fonts-dejavu-core xvfb locales)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() { # build <dir> [cmake options...]
  local dir=$1 t0=$SECONDS; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --parallel "$(nproc)"
  echo "build $dir: $((SECONDS - t0)) s"
}

# GoogleTest's captures of standard output and error are files of the
# system's /tmp, whatever TMPDIR says: those there now (all, or with
# "closed" those no process holds open).
captures() { # captures [closed]
  local open=""
  [ "${1:-}" = closed ] &&
    open=$(find /proc/[0-9]*/fd -lname '/tmp/gtest_captured_stream.*' -printf '%l\n' 2>/dev/null | sort -u)
  find /tmp -maxdepth 1 -name 'gtest_captured_stream.*' 2>/dev/null | sort | comm -23 - <(echo "$open")
}

run_tests() { # run_tests <dir> [timeout]
  # One test per core: the programs that play the game run on its own clock
  # with no real-time wait, so each keeps a core busy, and more tests than
  # cores only stretch every test's own time. The timeout only catches a
  # hang: on a loaded two-core machine a program of death tests that takes
  # ten seconds alone has taken near five minutes.
  # The output is kept in <dir>/ctest-run.log; each program's time follows it.
  # The suite has a temporary folder of its own (TMPDIR, and TEST_TMPDIR for
  # GoogleTest): whatever is left in it when the suite is over (or left as a
  # capture in /tmp) fails the run, named here. The folder is removed when
  # empty, and kept to look at otherwise.
  local t0=$SECONDS status=0 tmp left before
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/vixsuite-XXXXXX")
  chmod 755 "$tmp" # tests that become an ordinary user reach their folders
  before=$(captures)
  TMPDIR=$tmp TEST_TMPDIR=$tmp SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)" --timeout "${2:-900}" |
    tee "$1/ctest-run.log" || status=$?
  tools/test-times "$1/ctest-run.log" || true
  left=$( (cd "$tmp" && find . -mindepth 1 -maxdepth 2 | sed 's|^\./||' | sort)
    comm -13 <(echo "$before") <(captures closed))
  if [ -n "$left" ]; then
    echo "suite $1: the test programs left these behind (in their temporary folder $tmp; GoogleTest's captures in /tmp):"
    echo "$left" | sed 's/^/  /'
    status=1
  else
    rmdir "$tmp"
  fi
  echo "suite $1: $((SECONDS - t0)) s"
  return "$status"
}

case "${1:-}" in
  game)
    install_packages
    build build
    cd data && ../build/src/game/grix
    ;;
  test)
    install_packages
    build build
    run_tests build
    ;;
  asan)
    # Every source is compiled on its own here, outside the unity batches: a
    # source that compiles or works only beside its batch neighbours, or a
    # program that works only because a batch pulled a neighbour's object
    # (and its class registrations) into its link, fails this build.
    # Optimised lightly (-O1, with -g; the sanitizer flags keep the frame
    # pointer): unoptimised, the engine's own instrumented code is a large
    # share of every program's time (its small accessors and containers never
    # inlined), and this suite is CI's longest step. Every check stays: both
    # sanitizers instrument the optimised code, and -O1 removes no access
    # that the program's result depends on. On two cores the suite takes far
    # less time than the few extra seconds each source takes to compile.
    install_packages
    build build-asan -DVIX_SANITIZE=ON -DVIX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_UNITY_BUILD=OFF -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
    # The leak checker stops every thread at exit, and driver threads still
    # tearing down then have crashed its tracer: the software rasteriser
    # draws on the calling thread and the driver keeps no shader cache, whose
    # writer is a thread of its own, so GL tests start no thread at all.
    LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true run_tests build-asan
    ;;
  single)
    # As asan's build, without the sanitizers: every source compiled on its
    # own, linked, and the suite run there. No optimisation, no debug
    # information and no benchmarks keep it cheap.
    install_packages
    build build-nobatch -DCMAKE_UNITY_BUILD=OFF -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVIX_BENCH=OFF
    run_tests build-nobatch
    ;;
  *)
    echo "usage: $0 game|test|asan|single" >&2
    exit 2
    ;;
esac
