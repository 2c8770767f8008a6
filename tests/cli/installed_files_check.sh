#!/usr/bin/env bash
# kavrin-cli as installed: the program, its manual page (rendered without a single warning) and
# its bash completion, which completes the commands, the options and the entry names of the file.
#   installed_files_check.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir="$1"
build_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake --install "$build_dir" --component cli --prefix "$work/usr" >/dev/null || fail "install"
for file in bin/kavrin-cli libexec/kavrin/kavrin-cli-formats share/man/man1/kavrin-cli.1 share/bash-completion/completions/kavrin-cli; do
  [ -f "$work/usr/$file" ] || fail "not installed: $file"
done

warnings="$(groff -man -Tutf8 -ww -z "$source_dir/cli/kavrin-cli.1" 2>&1)"
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
rendered="$(MANWIDTH=80 man -l "$work/usr/share/man/man1/kavrin-cli.1" 2>/dev/null)"
for word in SYNOPSIS "EXIT STATUS" --password-stdin KAVRIN_FILE "rename NAME NEW" "export -o FILE" \
  "import [--dry-run] FILE" "--format aegis" "merge [--dry-run] [COPY...]"; do
  grep -qF -- "$word" <<<"$rendered" || fail "the manual page does not show: $word"
done

# Completion: COMP_WORDS as bash fills them, the reply compared as one line.
export PATH="$work/usr/bin:$PATH"
source "$work/usr/share/bash-completion/completions/kavrin-cli"
printf 'GitHub:JBSWY3DPEHPK3PXP\r\ngitlab:GEZDGNBVGY3TQOJQ\r\nmail:MFRGGZDFMZTWQ2LK\r\n' >"$work/totp.txt"
printf 'other:JBSWY3DPEHPK3PXP\n' >"$work/other.txt"
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  (cd "$work" && _kavrin_cli; echo "${COMPREPLY[*]}")
}
expect() {
  local want="$1"
  shift
  local got
  got="$(complete_line "$@")"
  [ "$got" = "$want" ] || fail "completing '$*': got '$got', want '$want'"
}
expect "code conflicts" kavrin-cli co
expect "code" kavrin-cli cod
expect "remove rename" kavrin-cli re
expect "--long" kavrin-cli list --lo
expect "--wait-if-below" kavrin-cli code --w
expect "GitHub gitlab" kavrin-cli code g
expect "mail" kavrin-cli remove --yes m
expect "other" kavrin-cli -f other.txt rename o
expect "SHA256" kavrin-cli add --name x --algorithm SHA2
expect "STEAM" kavrin-cli add --name x --algorithm ST
expect "--counter" kavrin-cli add --name x --c
expect "" kavrin-cli export g
expect "--output" kavrin-cli export --o
expect "other.txt" kavrin-cli export -o oth
expect "import" kavrin-cli im
expect "--dry-run" kavrin-cli import --d
expect "other.txt" kavrin-cli import --dry-run oth
expect "--encrypt" kavrin-cli export --format aegis --e
expect "aegis" kavrin-cli export --format a
: >"$work/totp.sync-conflict-20240102-030405-ABCDEF7.txt"
expect "merge" kavrin-cli me
expect "--dry-run" kavrin-cli merge --d
expect "totp.sync-conflict-20240102-030405-ABCDEF7.txt" kavrin-cli merge --dry-run t

# The installed kavrin-cli finds the installed formats program for export and import.
(cd "$work" && kavrin-cli -f other.txt export -o links.txt) || fail "the installed kavrin-cli did not export"
[ "$(cd "$work" && kavrin-cli -f other.txt import --dry-run links.txt)" = "other: already present: same secret" ] ||
  fail "the installed kavrin-cli did not import its own export"

[ $failed -eq 0 ] && echo "installed files: program, manual page and completion all work"
exit $failed
