#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, only those:
#   tools/deps.sh run    what building and running the program need
#   tools/deps.sh test   that, and what the tests, the sanitizer build, fuzzing and the
#                        end-to-end check need (the default)
set -euo pipefail

run_packages=(g++ cmake ninja-build pkg-config libssl-dev nlohmann-json3-dev
              qt6-base-dev libzxing-dev fonts-dejavu-core)
test_packages=(libgtest-dev libbenchmark-dev groff-base syncthing
               oathtool python3-cryptography
               xvfb xauth xdotool xclip qrencode
               clang libclang-rt-14-dev strace
               desktop-file-utils appstream x11-utils dpkg-dev
               at-spi2-core python3-pyatspi dbus-daemon dbus-bin)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/deps.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
