#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the
# tests again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then each fuzz target for a few seconds (build-fuzz/).
# Arguments go to ctest.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
build="${ZOQ_BUILD_DIR:-$top/build}"
jobs="${ZOQ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
step() { printf 'test: %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }
step "tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
step "tests with sanitizers"
bash "$top/scripts/sanitize.sh" "$@"
step "fuzz targets"
bash "$top/scripts/fuzz.sh" "${ZOQ_FUZZ_SECONDS:-5}"
step "done"
