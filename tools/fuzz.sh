#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time on its committed seed corpus and dictionary.
#   tools/fuzz.sh [seconds-per-target] [target...]    (default 30 s, every target)
# New inputs go to a scratch directory, never into fuzz/corpus. A crash leaves its input in
# build-fuzz/crashes/; copy it into fuzz/corpus/<target>/ once it is fixed, so that the replay
# among the tests keeps it fixed. Exits non-zero when any target crashed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < "$root/fuzz/targets"
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRIN_FUZZ=ON -DKAVRIN_WINDOWS=OFF -DKAVRIN_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" >/dev/null || { echo "fuzz: the build failed"; exit 1; }

mkdir -p "$build/crashes"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  log="$build/crashes/$target.log"
  "$build/fuzz/${target}_fuzz" "$work/$target" "$root/fuzz/corpus/$target" \
    -dict="$root/fuzz/$target.dict" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 >"$log" 2>&1
  status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ $status -eq 0 ]; then
    echo "fuzz: $target: ${seconds} s, ${runs:-?} executions, no crash"
  else
    echo "fuzz: $target: CRASH after ${runs:-?} executions (log: $log)"
    grep -E "check failed|ERROR: |SUMMARY|Test unit written" "$log" | head -8
    failed=1
  fi
done
exit $failed
