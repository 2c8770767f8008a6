#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench) and runs them: the key derivation, reading a
# QR code off a screenshot, then the start-up time. Arguments go to kdf_bench (Google Benchmark
# flags, e.g. --benchmark_repetitions=15).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DKAVRIN_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target kdf_bench
"$build/bench/kdf_bench" --benchmark_color=false "$@"

echo
cmake --build "$build" -j "$(nproc)" --target qr_bench
"$build/bench/qr_bench" --benchmark_color=false

echo
cmake --build "$build" -j "$(nproc)" --target minimal_window kavrin
bash "$root/bench/startup_bench.sh" "$build"
