#!/usr/bin/env bash
# Installs what is missing, builds the program with its plug-ins and their
# data (not the tests and benchmarks), and starts it with the given files.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh" program
build="${ZOQ_BUILD_DIR:-$top/build}"
exec "$build/tarnwick" "$@"
