#!/usr/bin/env bash
# The test suite's figures from one ctest run's console output: the whole
# run's time, the summed time of the tests labelled "play", and the longest
# test program (the sum of its shards' times, and its longest shard).
#
#   ctest --test-dir build ... | tee ctest.log
#   tools/test_figures.sh build ctest.log
set -euo pipefail
build=${1:?build dir}
log=${2:?ctest output}
plays=$(ctest --test-dir "$build" -N -L play | sed -n 's/^ *Test *#[0-9]*: *//p')
awk -v plays="$plays" '
  BEGIN { n = split(plays, p, "\n"); for (i = 1; i <= n; ++i) play[p[i]] = 1 }
  /Test +#[0-9]+: / && / sec$/ {
    name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
    secs = $(NF - 1) + 0
    tests += 1; total += secs
    if (name in play) { playsum += secs; playtests += 1 }
    program = name; sub(/:[0-9]+$/, "", program)
    byprogram[program] += secs
    if (secs > longestshard) { longestshard = secs; longestshardname = name }
    if ($0 !~ /Passed/) failed += 1
  }
  /Total Test time \(real\)/ { real = $(NF - 1) }
  END {
    for (q in byprogram) if (byprogram[q] > longest) { longest = byprogram[q]; longestname = q }
    printf "suite (real): %s s over %d tests (%d not passed)\n", real, tests, failed
    printf "play tests summed: %.1f s over %d tests\n", playsum, playtests
    printf "longest program: %s, %.1f s summed over its shards\n", longestname, longest
    printf "longest single test: %s, %.1f s\n", longestshardname, longestshard
  }' "$log"
