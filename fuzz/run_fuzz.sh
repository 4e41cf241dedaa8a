#!/bin/sh
# Builds one fuzz target with clang and runs it for a bounded time on a copy of
# its seed corpus. Fails on any crash, leak, undefined behaviour or broken
# invariant; the input that caused it is kept in BUILD/artifacts.
#
#   fuzz/run_fuzz.sh SOURCE_DIR BUILD_DIR TARGET CORPUS SECONDS MAX_LEN
#
# TARGET is a target of fuzz/CMakeLists.txt, CORPUS its seed folder under
# fuzz/. The targets share BUILD_DIR, so the sanitized libraries are built once.
set -eu
src=$1
build=$2
target=$3
corpus=$4
seconds=$5
max_len=$6

mkdir -p "$build"
# Test runs at once share the fuzz build: one builds while the others wait.
(
    flock 9
    CC=clang CXX=clang++ cmake -S "$src/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log"; exit 1; }
    cmake --build "$build" -j2 --target "$target"
) 9>"$build/.build-lock"

# A fresh copy of the corpus for this run alone, so that what the run finds
# never lands in the source tree and two runs at once never share one.
mkdir -p "$build/artifacts"
work=$(mktemp -d "$build/run-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
cp "$src/fuzz/$corpus/"* "$work/corpus/"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$work/corpus"
