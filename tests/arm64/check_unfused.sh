#!/usr/bin/env bash
# Checks that no multiply and add of the arm64 programs' own code is fused into one instruction
# (fmadd, fmsub, fnmadd, fnmsub, fmla, fmls), which rounds once where x86-64's baseline code
# rounds twice: a replay would then play differently on the two processors.
# Usage: check_unfused.sh <arm64 program>...
set -euo pipefail
objdump=aarch64-linux-gnu-objdump
command -v "$objdump" > /dev/null || { echo "needs $objdump (binutils-aarch64-linux-gnu)"; exit 1; }
status=0
for program in "$@"; do
  [ "$(LC_ALL=C readelf -h "$program" | sed -n 's/^ *Machine: *//p')" = AArch64 ] ||
    { echo "not an arm64 program: $program"; status=1; continue; }
  fused=$("$objdump" -d --no-show-raw-insn "$program" | grep -E $'\t(fn?m(add|sub)|fml[as])\\s' || true)
  if [ -n "$fused" ]; then
    echo "$program: $(wc -l <<< "$fused") fused multiply-adds, the first:"
    head -n 5 <<< "$fused"
    status=1
  else
    echo "$program: none fused"
  fi
done
exit $status
