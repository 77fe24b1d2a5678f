#!/usr/bin/env bash
# Installs what is missing, then configures and builds Tarnwick in build/:
# everything, or only the targets named (scripts/run.sh names "program").
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zoq_build "${ZOQ_BUILD_DIR:-$top/build}" -- "$@"
