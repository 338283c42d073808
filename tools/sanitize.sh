#!/usr/bin/env bash
# Builds and runs the test suite under a sanitizer preset: asan (AddressSanitizer and
# UndefinedBehaviorSanitizer) or tsan (ThreadSanitizer). Extra arguments go to ctest.
#   tools/sanitize.sh asan [-R tst_settings]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/env.sh
preset=${1:?usage: tools/sanitize.sh asan|tsan [ctest arguments]}
shift
case "$preset" in
  asan) export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" ;;
  # die_after_fork=0: some tests start openssl s_server through QProcess.
  tsan) export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0" ;;
  *) echo "unknown preset $preset" >&2; exit 2 ;;
esac
./tools/install-deps
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" "$@"
