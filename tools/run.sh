#!/usr/bin/env bash
# Installs what is missing, builds KAVRIN and starts it: tools/run.sh [entry-file]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Only what building and running need; the test tools come with tools/test.sh.
bash "$root/tools/deps.sh" run
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target kavrin
exec "$root/build/app/kavrin" "$@"
