#!/usr/bin/env bash
# The program as cmake --install lays it out under a prefix: both programs, the menu entry,
# the icons, the metainfo and the manual pages, each valid and naming the others correctly.
#   installed_tree_check.sh SOURCE_DIR BUILD_DIR VERSION APP_ID
set -uo pipefail
source_dir="$1"
build_dir="$2"
version="$3"
id="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for tool in desktop-file-validate appstreamcli groff; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run tools/deps.sh test"; exit 1; }
done

prefix="$work/usr"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null || fail "cmake --install"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for file in bin/kavrin bin/kavrin-cli "share/applications/$id.desktop" \
            "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/48x48/apps/$id.png" \
            "share/metainfo/$id.metainfo.xml" share/man/man1/kavrin.1 share/man/man1/kavrin-cli.1 \
            share/bash-completion/completions/kavrin-cli; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for program in kavrin kavrin-cli; do
  [ -x "$prefix/bin/$program" ] || fail "not executable: bin/$program"
done

# ---- The menu entry
output="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $output"
# The value of key $1 in the [Desktop Entry] group.
entry() { sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$desktop"; }
[ "$(entry Type)" = Application ] || fail "Type is '$(entry Type)'"
[ "$(entry Exec)" = kavrin ] || fail "Exec is '$(entry Exec)', not kavrin"
[ "$(entry Terminal)" = false ] || fail "Terminal is '$(entry Terminal)'"
[ "$(entry Categories)" = "Utility;Security;" ] || fail "Categories is '$(entry Categories)'"
[ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)', not the installed icon's name $id"
# What X11 docks match the windows by: the class Qt gives them, the executable's name.
[ "$(entry StartupWMClass)" = kavrin ] || fail "StartupWMClass is '$(entry StartupWMClass)'"

# ---- The icons: the scalable one is SVG, the other exactly 48 x 48 pixels
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"
png="$prefix/share/icons/hicolor/48x48/apps/$id.png"
# The PNG signature, then the IHDR chunk: width and height as 4-byte big-endian numbers.
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the 48-pixel icon is no PNG"
size="$(od -An -j16 -N8 -tu1 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')"
[ "$size" = 48x48 ] || fail "the 48-pixel icon is $size"

# ---- The metainfo: valid, and true to the tree it describes
output="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli validate: $output"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
# The newest release first, as the validator wants: the version being built.
newest="$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)"
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the project is $version"
for binary in $(grep -o '<binary>[^<]*</binary>' "$metainfo" | sed 's/<[^>]*>//g'); do
  [ -x "$prefix/bin/$binary" ] || fail "the metainfo provides $binary, which is not installed"
done
shots="$(grep -o '<image type="source">[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g')"
[ -n "$shots" ] || fail "the metainfo has no screenshots"
for url in $shots; do
  [ -f "$source_dir/docs/${url##*/}" ] || fail "screenshot $url is none of the README's (docs/)"
done

# ---- The window program's manual page
warnings="$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/kavrin.1" 2>&1)"
[ -z "$warnings" ] || fail "kavrin.1 renders with warnings: $warnings"
rendered="$(MANWIDTH=80 man -l "$prefix/share/man/man1/kavrin.1" 2>/dev/null)"
for word in "kavrin [FILE]" "kavrin -- FILE" "--version" "~/totp.txt" "MASTER PASSWORD" "kavrin-cli(1)" "$id.desktop"; do
  grep -qF -- "$word" <<<"$rendered" || fail "kavrin.1 does not show: $word"
done

[ $failed -eq 0 ] && echo "installed tree: programs, menu entry, icons, metainfo and manual pages all right"
exit $failed
