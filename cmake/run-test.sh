#!/usr/bin/env bash
# Runs one test binary with a private HOME and XDG folders so that no test
# touches the real user's settings, caches or runtime sockets.
set -u
sandbox="$(mktemp -d "${TMPDIR:-/tmp}/zoq-test.XXXXXX")"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" "$sandbox/runtime" "$sandbox/tmp"
chmod 0700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export TMPDIR="$sandbox/tmp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The binaries make these folders themselves when run by hand
# (tests/support/TestSandbox.cpp); this one tells them they have one.
export ZOQ_TEST_SANDBOX="$sandbox"
unset ZOQ_PLUGIN_DIR ZOQ_PLUGIN_PATH ZOQ_PLUGIN_DATA_DIR ZOQ_USER_DATA_DIR ZOQ_LOG_FILE ZOQ_LOG_LEVEL ZOQ_LOG_NO_FILE
"$@"
