#!/usr/bin/env bash
# Builds the tests (and the program and plug-ins they run) a second time with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, and runs
# them there. Arguments go to ctest.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${ZOQ_ASAN_BUILD_DIR:-$top/build-asan}"
# -O1 keeps the reports exact and the build short; warnings already fail the
# ordinary build, and the instrumented optimiser's extra ones are noise.
zoq_build "$build" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g0 -DNDEBUG' -DCMAKE_C_FLAGS_RELWITHDEBINFO='-O1 -g0 -DNDEBUG' \
  -DZOQ_SANITIZE=ON -DZOQ_BUILD_BENCHMARKS=OFF -DZOQ_WERROR=OFF
# Leaks are not checked: Qt, fontconfig and the platform plug-ins keep
# allocations to the end of the process by design. Nor are sized deletes:
# Qt WebEngine's Chromium frees its own objects with a size that differs
# from the one they were allocated with (new-delete-type-mismatch inside
# libQt6WebEngineCore on every page shown), which a suppression cannot
# name; in our code its usual cause, a delete through a base without a
# virtual destructor, is a -Wall warning (-Wdelete-non-virtual-dtor).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=1:new_delete_type_mismatch=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
supp="$top/scripts/sanitizer-suppressions.txt"
if [ -s "$supp" ] && grep -qv '^\s*\(#\|$\)' "$supp"; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$supp"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
