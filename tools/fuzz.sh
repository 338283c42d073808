#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang with ASan and UBSan) and runs each for
# a while on a scratch copy of its committed corpus.
#   tools/fuzz.sh [SECONDS] [TARGET...]      default: 60 seconds, every target
# New inputs that found faults are left as crash-*/leak-*/timeout-* files in build/fuzz/run;
# add the interesting ones to fuzz/corpus/<target>/ so ordinary builds replay them.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/env.sh
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(cd fuzz/corpus && ls))
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"
mkdir -p build/fuzz/run
status=0
for t in "${targets[@]}"; do
  work=build/fuzz/run/$t
  rm -rf "$work" && mkdir -p "$work/corpus"
  cp -r "fuzz/corpus/$t/." "$work/corpus/"
  echo "== $t for ${seconds}s"
  if ! (cd "$work" && "../../fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
          -timeout=10 corpus >"$t.log" 2>&1); then
    echo "   FAILED, see $work/$t.log"; status=1
  else
    tail -n 1 "$work/$t.log"
  fi
done
exit $status
