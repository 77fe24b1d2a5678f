#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
build="${ZOQ_BUILD_DIR:-$top/build}"
jobs="${ZOQ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
