#!/usr/bin/env bash
# Start-up to the first paint, offscreen: the program on a 100-entry file beside a minimal Qt
# window showing the same 100 names under a menu bar. Each program is launched RUNS times,
# alternately, with KAVRIN_EXIT_AFTER_FIRST_PAINT=1 so that it quits right after its first
# paint; prints the median wall time and the median peak resident memory of each, and the ratio.
# Usage: bench/startup_bench.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
runs="${2:-21}"
program="$build/app/kavrin"
reference="$build/bench/minimal_window"

for executable in "$program" "$reference"; do
  [ -x "$executable" ] || { echo "startup: $executable is missing; build with tools/bench.sh" >&2; exit 1; }
done

export QT_QPA_PLATFORM=offscreen
export KAVRIN_EXIT_AFTER_FIRST_PAINT=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 100 plain entries with a mix of options, CR LF as the program writes them.
for i in $(seq 1 100); do
  case $((i % 3)) in
    0) printf 'Account %03d:JBSWY3DPEHPK3PXP\r\n' "$i" ;;
    1) printf 'Account %03d:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ;SHA256,8\r\n' "$i" ;;
    2) printf 'Account %03d:MFRGGZDFMZTWQ2LKNNWG23TPOBYXE43UOV3HO6DZPI;SHA512,7,60\r\n' "$i" ;;
  esac
done > "$work/totp.txt"

# One launch: appends "milliseconds kilobytes" to the file $2. A program that does not quit
# within 20 seconds has not honoured KAVRIN_EXIT_AFTER_FIRST_PAINT.
launch() {
  local executable="$1" results="$2" start end
  shift 2
  start=$(date +%s%N)
  if ! timeout 20 /usr/bin/time -f '%M' -o "$work/rss" "$executable" "$@" >/dev/null 2>"$work/stderr"; then
    echo "startup: $executable did not quit after its first paint:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$work/rss")" >> "$results"
}

median() {  # the median of column $2 of file $1
  sort -n -k "$2" "$1" | awk -v column="$2" '{ values[NR] = $column } END {
    if (NR % 2) print values[(NR + 1) / 2]; else print (values[NR / 2] + values[NR / 2 + 1]) / 2 }'
}

cd "$work"
# One launch each first, unmeasured, so both start with warm caches.
launch "$reference" "$work/warmup" && launch "$program" "$work/warmup" totp.txt
for _ in $(seq 1 "$runs"); do
  launch "$reference" "$work/reference"
  launch "$program" "$work/program" totp.txt
done

referenceTime=$(median "$work/reference" 1)
programTime=$(median "$work/program" 1)
referenceRss=$(median "$work/reference" 2)
programRss=$(median "$work/program" 2)
awk -v runs="$runs" -v rt="$referenceTime" -v pt="$programTime" -v rr="$referenceRss" \
    -v pr="$programRss" 'BEGIN {
  printf "\nStart-up to the first paint, offscreen, medians of %d launches\n", runs
  printf "| %-40s | %10s | %14s |\n", "program", "ms", "peak RSS (MB)"
  printf "|%s|%s|%s|\n", "------------------------------------------", "------------", "----------------"
  printf "| %-40s | %10.1f | %14.1f |\n", "minimal Qt window (list and menu bar)", rt / 1000, rr / 1024
  printf "| %-40s | %10.1f | %14.1f |\n", "kavrin, 100 entries", pt / 1000, pr / 1024
  printf "time ratio %.2f, memory ratio %.2f\n", pt / rt, pr / rr
}'
