#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a plain build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer, fuzzing, the end-to-end check and the
# Debian package. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVRIN_SANITIZE=ON -DKAVRIN_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzing, each target for a bounded time"
# clang's libFuzzer with the address and undefined-behaviour sanitizers; the corpus replays
# already ran among the tests above.
bash tools/fuzz.sh "${FUZZ_SECONDS:-30}"

echo "== end-to-end check under Xvfb"
# Needs the X tools that deps.sh installs; the plain build above made the program.
if command -v xvfb-run >/dev/null && command -v Xvfb >/dev/null; then
  bash tools/e2e.sh build/app/kavrin
else
  echo "e2e: SKIPPED (no Xvfb; tools/deps.sh installs it)"
fi

echo "== the Debian package"
# Built with CPack from the plain build; installed with apt-get, started under Xvfb and removed
# in CI or in a container, elsewhere only unpacked and started.
bash tools/package_test.sh build
