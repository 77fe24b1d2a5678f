#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each
# for the given number of seconds (default 60), or only the targets named:
#   bash scripts/fuzz.sh [seconds] [name ...]     e.g. bash scripts/fuzz.sh 600 editorconfig
# New inputs go to build-fuzz/corpus/<name>/, crashing ones to
# build-fuzz/artifacts/; the seeds in fuzz/corpus/<name>/ are only read.
seconds="${1:-60}"
[ "$#" -gt 0 ] && shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${ZOQ_FUZZ_BUILD_DIR:-$top/build-fuzz}"
zoq_build "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g0 -DNDEBUG' -DCMAKE_C_FLAGS_RELWITHDEBINFO='-O1 -g0 -DNDEBUG' \
  -DZOQ_FUZZ=ON -DZOQ_BUILD_TESTS=OFF -DZOQ_BUILD_BENCHMARKS=OFF -DZOQ_WERROR=OFF -- fuzz

names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
  for f in "$top"/fuzz/fuzz_*.cpp; do
    n="$(basename "$f" .cpp)"
    names+=("${n#fuzz_}")
  done
fi
mkdir -p "$build/artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
failed=()
for n in "${names[@]}"; do
  program="$build/fuzz/fuzz_$n"
  [ -x "$program" ] || { echo "fuzz: no target fuzz_$n" >&2; failed+=("$n"); continue; }
  mkdir -p "$build/corpus/$n"
  seeds=()
  [ -d "$top/fuzz/corpus/$n" ] && seeds=("$top/fuzz/corpus/$n")
  echo "fuzz: $n for ${seconds}s"
  if ! "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$n-" "$build/corpus/$n" "${seeds[@]}" \
       > "$build/artifacts/$n.log" 2>&1; then
    tail -n 60 "$build/artifacts/$n.log" >&2
    failed+=("$n")
  else
    grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE)' "$build/artifacts/$n.log" | tail -n 1 || true
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} targets ran ${seconds}s each without a finding"
