#!/usr/bin/env bash
# kavrin-cli code NAME on a 100-entry plain file against oathtool --totp computing one code,
# as whole processes run side by side in turns: the median time of each and their ratio.
#   tools/cli_bench.sh [RUNS]    (default 200; builds kavrin-cli in Release in build-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
runs="${1:-200}"
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DKAVRIN_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target kavrin-cli >/dev/null
cli="$build/cli/kavrin-cli"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
secret=JBSWY3DPEHPK3PXP
for i in $(seq 1 100); do printf 'account%03d:%s\r\n' "$i" "$secret"; done >"$work/totp.txt"
# The last entry: the whole file is read before the code, as for any name.
[ "$("$cli" -f "$work/totp.txt" code --at 1000 account100)" = "$(oathtool --totp -N @1000 -b "$secret")" ] ||
  { echo "kavrin-cli and oathtool disagree" >&2; exit 1; }

# Microseconds of one run of the command, its output thrown away.
elapsed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) ))
}
: >"$work/cli.times"
: >"$work/oathtool.times"
for _ in $(seq 1 "$runs"); do
  elapsed "$cli" -f "$work/totp.txt" code account100 >>"$work/cli.times"
  elapsed oathtool --totp -b "$secret" >>"$work/oathtool.times"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cli_median="$(median "$work/cli.times")"
oath_median="$(median "$work/oathtool.times")"
echo "runs: $runs each, in turns"
echo "kavrin-cli code (100-entry plain file): median ${cli_median} us"
echo "oathtool --totp (one code):             median ${oath_median} us"
awk -v a="$cli_median" -v b="$oath_median" 'BEGIN { printf "ratio kavrin-cli / oathtool: %.2f (goal: at most 1)\n", a / b }'
