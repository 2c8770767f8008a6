#!/usr/bin/env bash
# The programs as built: position-independent (ELF type DYN), and in an optimised build with
# the stack protector and the checked buffer functions compiled in.
#   hardening_check.sh KAVRIN KAVRIN-CLI HARDENED(0|1)
set -u
kavrin="$1" cli="$2" hardened="$3"
failed=0
fail() { echo "hardening: $*"; failed=1; }

for program in "$kavrin" "$cli"; do
  type=$(readelf -h "$program" | awk '/Type:/ {print $2}')
  [ "$type" = DYN ] || fail "$(basename "$program") is of ELF type $type, not a position-independent DYN"
done

if [ "$hardened" = 1 ]; then
  # Static and position-independent at once: a dynamic one would load libraries at each start.
  readelf -l "$cli" | grep -q INTERP && fail "kavrin-cli is linked dynamically, not -static-pie"
  imports=$(readelf --dyn-syms -W "$kavrin")
  grep -q ' __stack_chk_fail@' <<<"$imports" ||
    fail "kavrin calls no __stack_chk_fail: built without the stack protector"
  grep -Eq ' __(snprintf|fprintf|printf|memcpy)_chk@' <<<"$imports" ||
    fail "kavrin calls none of the checked buffer functions (_chk): built without FORTIFY_SOURCE"
  # kavrin-cli is static: glibc's own copy of the protector's failure function is in it
  # whatever our code was built with, so the proof is a call from a function of ours.
  # complain() keeps a va_list, an array, which the strong protector guards.
  objdump -d --no-show-raw-insn --disassemble=_Z8complainPKcz "$cli" | grep -q '<__stack_chk_fail' ||
    fail "kavrin-cli's complain() has no stack protector"
  # glibc's static library has the checked functions; only fortified code of ours pulls them in.
  readelf -s -W "$cli" | grep -Eq ' __(snprintf|fprintf|printf)_chk$' ||
    fail "kavrin-cli has none of the checked printf functions (_chk): built without FORTIFY_SOURCE"
fi
[ $failed -eq 0 ] && echo "hardening: both programs position-independent$([ "$hardened" = 1 ] && echo ', stack protector and checked buffers in')"
exit $failed
