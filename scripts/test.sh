#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Arguments
# go to ctest. The sanitizer build of the tests (scripts/sanitize.sh) and the
# fuzz targets (scripts/fuzz.sh) are commands of their own until the whole
# suite passes under them within the CI's time.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${ZOQ_BUILD_DIR:-$top/build}"
zoq_build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
