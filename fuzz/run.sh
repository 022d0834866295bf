#!/usr/bin/env bash
# make fuzz: builds the fuzz targets with clang into build-fuzz/ and runs each
# for FUZZ_SECONDS (default 60). Any crash, leak or broken promise fails the
# run; the input is kept as build-fuzz/artifacts/<target>-crash-*. The seeds
# are fuzz/corpus/<target>/ (and, for the loaders, the demo directory's
# files); what a run learns goes to build-fuzz/corpus/<target>/, so the
# committed seeds never change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
cxx=${FUZZ_CXX:-clang++}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$(nproc)"

mkdir -p "$build/seeds/loaders" "$build/artifacts"
cp "$root"/examples/demo/{nrover.cfg,bbsinfo.nr,demo.ses} "$build/seeds/loaders/"

for source in "$root"/fuzz/*_fuzz.cpp; do
    target=$(basename "$source" .cpp)
    name=${target%_fuzz}
    corpus=("$build/corpus/$name")
    mkdir -p "${corpus[0]}"
    [ -d "$root/fuzz/corpus/$name" ] && corpus+=("$root/fuzz/corpus/$name")
    [ -d "$build/seeds/$name" ] && corpus+=("$build/seeds/$name")
    echo "== $target for ${seconds}s"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "${corpus[@]}" 2>"$build/$name.log" \
        || { tail -60 "$build/$name.log"; echo "$target failed (log: $build/$name.log)"; exit 1; }
    grep -E '^stat::number_of_executed_units|^Done' "$build/$name.log" || true
done
