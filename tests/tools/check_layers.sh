#!/usr/bin/env bash
# Fails when an include runs up the layers, or when Qt is included outside pm/:
#   app -> commands -> ui -> pm,   commands and ui -> transfer -> store -> vault -> otp,
#   commands -> qr,   cli -> transfer (the terminal program, on the core alone)
# The build refuses an upward include as well (each folder compiles against a view of its own
# folder and those below); this check names the line.
# A folder may include from itself and from the folders it may call; Qt belongs to pm/ alone.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"

declare -A allowed=(
  [otp]="otp"
  [vault]="vault otp"
  [store]="store vault otp"
  [transfer]="transfer store vault otp"
  [pm]="pm"
  [qr]="qr"
  [ui]="ui pm transfer store vault otp"
  [commands]="commands ui pm qr transfer store vault otp"
  [app]="app commands ui pm qr transfer store vault otp"
  [cli]="cli transfer store vault otp"
)

failed=0
for folder in "${!allowed[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    target="$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' <<<"${rest#*:}")"
    [ -n "$target" ] || continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "${file#$root/}:$line: $folder/ may not include from $target/"; failed=1 ;;
    esac
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$folder"/*.cpp "$root/$folder"/*.h 2>/dev/null)
  if [ "$folder" != pm ]; then
    while IFS= read -r hit; do
      echo "${hit#$root/}: Qt is included outside pm/"
      failed=1
    done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$root/$folder"/*.cpp "$root/$folder"/*.h 2>/dev/null)
  fi
done
[ $failed -eq 0 ] && echo "layers: every include runs down, and only pm/ includes Qt"
exit $failed
