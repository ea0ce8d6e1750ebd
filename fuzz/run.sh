#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time: run.sh BUILD_DIR SECONDS_PER_TARGET.
# Corpora grow in BUILD_DIR/corpus/<target> and survive between runs; crashes and mismatches
# leave their input in BUILD_DIR/artifacts and fail the run.
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/prepare_seeds.py" "$build/corpus"
mkdir -p "$build/artifacts"
status=0
for target in csv_read number_typing transforms text_input; do
  dict=()
  [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
  echo "== ${target}_fuzz for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
      nice "$build/${target}_fuzz" "$build/corpus/$target" "${dict[@]}" \
      -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=4096 -timeout=30 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/${target}-" \
      >"$build/${target}.log" 2>&1; then
    status=1
    echo "${target}_fuzz FAILED; its log:"
    tail -n 60 "$build/${target}.log"
  else
    grep -E '^(stat::|Done)|cov:' "$build/${target}.log" | tail -n 8
  fi
done
exit $status
