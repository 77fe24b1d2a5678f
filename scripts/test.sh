#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh, build-asan/), then every fuzz target for a few seconds
# (scripts/fuzz.sh, build-fuzz/). Arguments go to both ctest runs.
#
# ZOQ_TEST_SANITIZE=0 leaves the sanitizer run out; ZOQ_TEST_FUZZ_SECONDS=N
# fuzzes each target N seconds (default 5), 0 leaves fuzzing out.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${ZOQ_BUILD_DIR:-$top/build}"
step() { printf 'test: %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }
step "tests"
zoq_build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
if [ "${ZOQ_TEST_SANITIZE:-1}" != 0 ]; then
  step "tests with sanitizers"
  bash "$top/scripts/sanitize.sh" "$@"
fi
if [ "${ZOQ_TEST_FUZZ_SECONDS:-5}" != 0 ]; then
  step "fuzz targets"
  bash "$top/scripts/fuzz.sh" "${ZOQ_TEST_FUZZ_SECONDS:-5}"
fi
step "done"
