#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Arguments
# go to ctest.
#
# ZOQ_TEST_SANITIZE=1 runs the tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh, build-asan/), and
# ZOQ_TEST_FUZZ_SECONDS=N then runs every fuzz target for N seconds
# (scripts/fuzz.sh, build-fuzz/). Both are off by default: each is a cold
# build of its own, and with them the run no longer fits the CI's 45 minutes
# on 2 cores (see ARCHITECTURE.md, Tests).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${ZOQ_BUILD_DIR:-$top/build}"
step() { printf 'test: %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }
step "tests"
zoq_build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
if [ "${ZOQ_TEST_SANITIZE:-0}" = 1 ]; then
  step "tests with sanitizers"
  bash "$top/scripts/sanitize.sh" "$@"
fi
if [ "${ZOQ_TEST_FUZZ_SECONDS:-0}" != 0 ]; then
  step "fuzz targets"
  bash "$top/scripts/fuzz.sh" "$ZOQ_TEST_FUZZ_SECONDS"
fi
step "done"
