#!/bin/sh
# Builds the chart fuzz target with clang and runs it for a bounded time on a
# copy of the seed corpus. Fails on any crash, leak, undefined behaviour or
# broken invariant; the input that caused it is kept in BUILD/artifacts.
#
#   fuzz/run_chart_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS]
set -eu
src=$1
build=$2
seconds=${3:-60}

mkdir -p "$build"
# Two test runs at once share the fuzz build: one builds while the other waits.
(
    flock 9
    CC=clang CXX=clang++ cmake -S "$src/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log"; exit 1; }
    cmake --build "$build" -j2 --target chart_fuzzer
) 9>"$build/.build-lock"

# A fresh copy of the corpus for this run alone, so that what the run finds
# never lands in the source tree and two runs at once never share one.
mkdir -p "$build/artifacts"
work=$(mktemp -d "$build/run-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
cp "$src/fuzz/corpus/"* "$work/corpus/"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$build/chart_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=40000 -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$work/corpus"
