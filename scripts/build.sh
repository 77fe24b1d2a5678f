#!/usr/bin/env bash
# Installs what is missing, then configures and builds Tarnwick in build/:
# everything, or only the targets named (scripts/run.sh names "program").
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/bootstrap.sh"
build="${ZOQ_BUILD_DIR:-$top/build}"
jobs="${ZOQ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$#" -gt 0 ]; then
  cmake --build "$build" -j "$jobs" --target "$@"
else
  cmake --build "$build" -j "$jobs"
fi
