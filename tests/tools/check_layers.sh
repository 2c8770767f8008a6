#!/usr/bin/env bash
# Fails when an include runs up the layers, or when Qt is included outside pm/:
#   app -> commands -> ui -> pm,   commands and ui -> transfer -> store -> vault -> otp,
#   commands -> qr,   cli -> transfer (the terminal program, on the core alone)
# The build refuses an upward include as well (each folder compiles against a view of its own
# folder and those below); this check names the line.
# A folder may include from itself and from the folders it may call; Qt belongs to pm/ alone.
# Given the build directory, it also reads the compile commands the build wrote: each folder's
# sources compile against the views of the folders it may call and no others, and nothing
# outside pm/ is handed Qt's headers or definitions (which a library's usage requirements
# could do without any include of ours changing).
#   check_layers.sh [SOURCE-ROOT [BUILD-DIR]]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
build="${2:-}"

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
if [ -n "$build" ]; then
  commands="$build/compile_commands.json"
  [ -f "$commands" ] || { echo "no $commands: configure with CMAKE_EXPORT_COMPILE_COMMANDS"; exit 1; }
  checked=0
  # CMake writes "command" before "file" in each entry.
  while IFS=$'\t' read -r command file; do
    folder="${file#$root/}"
    folder="${folder%%/*}"
    [ -n "${allowed[$folder]+set}" ] || continue
    checked=$((checked + 1))
    for view in $(grep -o -- "-I$build/layers/[a-z_]*" <<<"$command"); do
      case " ${allowed[$folder]} " in
        *" ${view##*/} "*) ;;
        *) echo "${file#$root/}: compiled against ${view##*/}/, which $folder/ may not call"; failed=1 ;;
      esac
    done
    # The source tree itself, or a folder of it, on the include path: any include resolves.
    for path in $(grep -o -- "-I[^ ]*" <<<"$command"); do
      path="${path#-I}"
      if [ "$path" = "$root" ] || { [[ "$path" == "$root/"* ]] && [[ "$path" != "$build/"* ]]; }; then
        echo "${file#$root/}: compiled against ${path#$root}/ of the source tree, not against the views"
        failed=1
      fi
    done
    if [ "$folder" != pm ] && grep -Eq -- '-DQT_|/qt6' <<<"$command"; then
      echo "${file#$root/}: compiled with Qt's headers or definitions outside pm/"
      failed=1
    fi
  done < <(sed -n 's/^  "command": "\(.*\)",$/\1/p; s/^  "file": "\(.*\)",\{0,1\}$/\1/p' "$commands" |
           paste - -)
  [ "$checked" -gt 0 ] || { echo "no source of ours in $commands"; failed=1; }
fi
[ $failed -eq 0 ] && echo "layers: every include runs down, and only pm/ includes Qt$([ -n "$build" ] && echo ', in the sources and in the compile commands')"
exit $failed
