#!/usr/bin/env bash
# Installs what is missing, builds KAVRIN and starts it: tools/run.sh [entry-file]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target kavrin
exec "$root/build/app/kavrin" "$@"
