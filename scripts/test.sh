#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the
# tests again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then each fuzz target for a few seconds (build-fuzz/).
# Arguments go to ctest.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${ZOQ_BUILD_DIR:-$top/build}"
zoq_build "$build"
step() { printf 'test: %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }
step "tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
step "tests with sanitizers"
bash "$top/scripts/sanitize.sh" "$@"
step "fuzz targets"
bash "$top/scripts/fuzz.sh" "${ZOQ_FUZZ_SECONDS:-5}"
step "done"
