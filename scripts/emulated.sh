#!/bin/sh
# Says whether this machine's programs run under qemu's user-mode emulation (another processor's
# root, its programs handed to qemu by binfmt_misc): exits 0 if they do, 1 if they run on the
# processor itself. qemu answers for a process's own /proc/self/exe and may fake /proc/cpuinfo,
# but not for another process: od reads the header of the program the kernel runs for this shell,
# which under emulation is qemu itself, built for another processor than `uname -m` names.
case $(uname -m) in
  x86_64) expected=62 ;;
  aarch64) expected=183 ;;
  *) exit 1 ;;
esac
magic=$(od -An -tx1 -N4 "/proc/$$/exe" 2> /dev/null | tr -d ' \n')
machine=$(od -An -tu2 -j18 -N2 "/proc/$$/exe" 2> /dev/null | tr -d ' \n')
[ "$magic" = 7f454c46 ] && [ -n "$machine" ] && [ "$machine" != "$expected" ]
