#!/usr/bin/env bash
# The Debian package, from a build that has both programs built: made by CPack, checked for
# its fields, its files and a dependency for every library the window program links; then
# installed, its program started under Xvfb (its window's class and icon, and as the menu
# starts it), and removed again with nothing left.
#   tools/package_test.sh [build-dir]     (default: build)
# It goes through apt-get into the system only in CI (CI=true) or as root in a container,
# where it harms no one's machine; anywhere else the package is unpacked with dpkg -x into a
# temporary directory and the program is started from there.
# Prints "package: PASS ..." or "package: FAIL ..." and exits non-zero on failure.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
started=$(date +%s)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package: FAIL ($*)"; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps readelf xvfb-run xdotool xprop; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run tools/deps.sh test"
done
desktop_name="$(cd "$root/data" && ls ./*.desktop | head -1)"
desktop_name="${desktop_name#./}"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
[ -n "$version" ] || fail "no CPackConfig.cmake in $build: configure it first"

rm -f "$build"/kavrin_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb="$(ls "$build"/kavrin_*.deb)"
[ "$deb" = "$build/kavrin_${version}_$(dpkg --print-architecture).deb" ] || fail "the package is $deb"

# ---- Its fields and its files
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kavrin ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project is $version"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
files=(usr/bin/kavrin usr/bin/kavrin-cli usr/libexec/kavrin/kavrin-cli-formats
       "usr/share/applications/$desktop_name"
       "usr/share/icons/hicolor/scalable/apps/${desktop_name%.desktop}.svg"
       "usr/share/icons/hicolor/48x48/apps/${desktop_name%.desktop}.png"
       "usr/share/metainfo/${desktop_name%.desktop}.metainfo.xml"
       usr/share/man/man1/kavrin.1 usr/share/man/man1/kavrin-cli.1
       usr/share/bash-completion/completions/kavrin-cli)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
for file in "${files[@]}"; do
  grep -qx "$file" "$work/contents" || fail "not in the package: $file"
done

# ---- Its dependencies: on a fresh system, apt brings only what Depends names. Each library
# the window program links must come from a package named there, and the platform plugins
# that Qt loads at run time from qt6-qpa-plugins.
dpkg -x "$deb" "$work/root"
depends=" $(field Depends | sed 's/([^)]*)//g; s/[|,]/ /g') "
grep -q " qt6-qpa-plugins " <<<"$depends" || fail "Depends lacks qt6-qpa-plugins: $depends"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for library in $(readelf -d "$work/root/usr/bin/kavrin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  # The name linked is often a link that ldconfig made; a package holds the file it points to,
  # under /lib or /usr/lib.
  path="$(ldconfig -p | sed -n "s|^[[:space:]]*$library (.*x86-64.*) => ||p" | head -1)"
  [ -n "$path" ] || fail "the loader does not find $library"
  file="$(basename "$(realpath "$path")")"
  owner="$(dpkg-query -S "*/$file" 2>/dev/null | grep "/$multiarch/$file\$" | head -1 | cut -d: -f1)"
  [ -n "$owner" ] || fail "no installed package holds $library ($file)"
  grep -q " $owner " <<<"$depends" || fail "$library comes from $owner, which Depends lacks: $depends"
done

# kavrin-cli hands export and import to the program beside it: found where the package put it.
cli_formats_check() {
  local links="$work/links.txt"
  printf 'Example:jo:JBSWY3DPEHPK3PXP\r\n' >"$work/totp.txt"
  "$1" -f "$work/totp.txt" export -o "$links" ||
    fail "the packaged kavrin-cli ($1) did not export"
  [ "$("$1" -f "$work/totp.txt" import --dry-run "$links")" = "Example:jo: already present: same secret" ] ||
    fail "the packaged kavrin-cli ($1) did not import its own export"
}

# Into the system only where that is the machine's purpose or it is thrown away after.
may_install() {
  [ "${CI:-}" = true ] && return 0
  [ "$(id -u)" -eq 0 ] && { [ -f /.dockerenv ] || [ -f /run/.containerenv ]; }
}
if may_install; then
  # ---- Installed as a user installs it (anew, should a failed run have left one), then removed
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install $deb"; }
  for file in "${files[@]}"; do [ -f "/$file" ] || fail "not installed: /$file"; done
  bash "$root/tests/install/window_identity_check.sh" /usr/bin/kavrin "/usr/share/applications/$desktop_name" ||
    fail "the installed program's window"
  bash "$root/tests/install/menu_start_check.sh" "/usr/share/applications/$desktop_name" ||
    fail "the installed program started as the menu starts it"
  cli_formats_check /usr/bin/kavrin-cli
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kavrin >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get remove kavrin"; }
  while read -r file; do
    [ -f "/$file" ] && fail "left after removal: /$file"
  done <"$work/contents"
  status="$(dpkg-query -W -f='${db:Status-Status}' kavrin 2>/dev/null)"
  [ -z "$status" ] || [ "$status" = not-installed ] || [ "$status" = config-files ] ||
    fail "after removal, dpkg says kavrin is $status"
  where="installed with apt-get, started, removed"
else
  # ---- Unpacked only: the programs as packaged, the icon theme from the package
  export XDG_DATA_DIRS="$work/root/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  bash "$root/tests/install/window_identity_check.sh" "$work/root/usr/bin/kavrin" \
    "$work/root/usr/share/applications/$desktop_name" || fail "the unpacked program's window"
  bash "$root/tests/install/menu_start_check.sh" "$work/root/usr/share/applications/$desktop_name" \
    "$work/root/usr/bin" || fail "the unpacked program started as the menu starts it"
  cli_formats_check "$work/root/usr/bin/kavrin-cli"
  where="unpacked with dpkg -x and started (not installed: neither CI nor a container)"
fi
echo "package: PASS ($(basename "$deb"), $where, in $(($(date +%s) - started)) s)"
