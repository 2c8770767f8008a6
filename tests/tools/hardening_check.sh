#!/usr/bin/env bash
# The programs as built: position-independent (ELF type DYN), and in an optimised build with
# the stack protector and the checked buffer functions compiled in, every library call bound at
# load, and kavrin-cli linked as configured: the C library shared, so that the system's fixes
# of it reach the program, and the C++ runtime inside; or, with KAVRIN_CLI_STATIC, all inside.
# The same for kavrin-cli-formats, which runs kavrin-cli's import and export.
#   hardening_check.sh KAVRIN KAVRIN-CLI HARDENED(0|1) CLI_STATIC(0|1) KAVRIN-CLI-FORMATS
set -u
kavrin="$1" cli="$2" hardened="$3" cli_static="$4" formats="$5"
failed=0
fail() { echo "hardening: $*"; failed=1; }

for program in "$kavrin" "$cli" "$formats"; do
  type=$(readelf -h "$program" | awk '/Type:/ {print $2}')
  [ "$type" = DYN ] || fail "$(basename "$program") is of ELF type $type, not a position-independent DYN"
done

# The protector's failure function and the checked printf functions, called from code of ours.
compiled_in() {
  local name imports
  name=$(basename "$1")
  imports=$(readelf --dyn-syms -W "$1")
  grep -q ' __stack_chk_fail@' <<<"$imports" ||
    fail "$name calls no __stack_chk_fail: built without the stack protector"
  grep -Eq ' __(snprintf|fprintf|printf|memcpy)_chk@' <<<"$imports" ||
    fail "$name calls none of the checked buffer functions (_chk): built without FORTIFY_SOURCE"
}

# A call bound on first use runs the dynamic linker, which saves the registers on the stack,
# key material included.
bound_at_load() {
  readelf -d "$1" | grep -Eq '\(FLAGS(_1)?\).*(BIND_NOW|\bNOW\b)' ||
    fail "$(basename "$1") binds its library calls on first use, not at load (-z now)"
}

# kavrin-cli and its formats program: linked as KAVRIN_CLI_STATIC says.
cli_linked_as_configured() {
  local cli="$1" name needed
  name=$(basename "$cli")
  needed=$(readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  if [ "$cli_static" = 1 ]; then
    readelf -l "$cli" | grep -q INTERP && fail "$name is linked dynamically, not -static-pie"
    # glibc's own copy of the protector's failure function is in it whatever our code was
    # built with, so the proof is a call from a function of ours. complain() keeps a va_list,
    # an array, which the strong protector guards.
    objdump -d --no-show-raw-insn --disassemble=_Z8complainPKcz "$cli" | grep -q '<__stack_chk_fail' ||
      fail "$name's complain() has no stack protector"
    # glibc's static library has the checked functions; only fortified code of ours pulls them in.
    readelf -s -W "$cli" | grep -Eq ' __(snprintf|fprintf|printf)_chk$' ||
      fail "$name has none of the checked printf functions (_chk): built without FORTIFY_SOURCE"
  else
    grep -q 'libc\.so\.6' <<<"$needed" ||
      fail "$name does not load the shared C library (needs: $needed)"
    grep -Eq 'libstdc\+\+|libgcc_s' <<<"$needed" &&
      fail "$name loads the C++ runtime at start instead of holding it (needs: $needed)"
    compiled_in "$cli"
    bound_at_load "$cli"
  fi
}

if [ "$hardened" = 1 ]; then
  compiled_in "$kavrin"
  bound_at_load "$kavrin"
  for program in "$cli" "$formats"; do cli_linked_as_configured "$program"; done
fi
[ $failed -eq 0 ] && echo "hardening: the programs position-independent$([ "$hardened" = 1 ] &&
  echo ', stack protector and checked buffers in, calls bound at load')"
exit $failed
