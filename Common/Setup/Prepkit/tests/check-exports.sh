#!/usr/bin/env bash
# Checks the 32-bit Prepkit.dll with objdump, without running it:
#  - it exports exactly the names of Prepkit.def, undecorated;
#  - every `ret` in each export's code is `ret N` with N = 4 x its argument count (stdcall: the
#    callee removes its arguments), the count taken from the .def's group comments;
#  - it imports Windows system DLLs only.
# usage: check-exports.sh OBJDUMP Prepkit.dll Prepkit.def
set -uo pipefail
objdump=$1 dll=$2 def=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

# "name count" per export, from the .def's "; N arguments" / "; no arguments" group comments.
expected=$(awk '
  /^EXPORTS/ { inside = 1; next }
  !inside { next }
  /^[ \t]*;[ \t]*no arguments/ { count = 0; next }
  /^[ \t]*;[ \t]*[0-9]+ arguments/ { match($0, /[0-9]+/); count = substr($0, RSTART, RLENGTH); next }
  /^[ \t]*[A-Za-z_]/ { print $1, count }' "$def" | sort)
[ "$(wc -l <<<"$expected")" -eq 18 ] || fail "Prepkit.def lists $(wc -l <<<"$expected") exports, not 18"

headers=$("$objdump" -p "$dll")
imagebase=$(awk '/^ImageBase/ { print $2 }' <<<"$headers")
# Export index -> RVA, and export index -> name.
rvas=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$headers" |
  awk '/\+base\[/ { gsub(/[\[\]]/, " "); print $1, $4 }')
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
  awk '/^[ \t]*\[ *[0-9]+\]/ { gsub(/[\[\]]/, " "); print $1, $2 }')
exported=$(awk '{ print $2 }' <<<"$names" | sort)
if [ "$exported" != "$(awk '{ print $1 }' <<<"$expected")" ]; then
  fail "exported names differ from Prepkit.def:"
  diff <(awk '{ print $1 }' <<<"$expected") <(echo "$exported")
fi

disassembly=$("$objdump" -d "$dll")
while read -r name count; do
  index=$(awk -v n="$name" '$2 == n { print $1 }' <<<"$names")
  [ -n "$index" ] || continue
  rva=$(awk -v i="$index" '$1 == i { print $2 }' <<<"$rvas")
  address=$(printf '%08x' $((0x$imagebase + 0x$rva)))
  # The function's code: from its label to the next label.
  rets=$(awk -v a="$address" '
    $0 ~ "^" a " <" { inside = 1; next }
    inside && /^[0-9a-f]+ <.*>:$/ { exit }
    inside && /\tret/ { sub(/.*\tret[lw]?[ \t]*/, ""); sub(/^\$/, ""); print ($0 == "" ? "0" : $0) }' <<<"$disassembly")
  want=$((count * 4))
  if [ -z "$rets" ]; then
    fail "$name: no ret found at $address"
    continue
  fi
  while read -r operand; do
    [[ "$operand" =~ ^(0|0x[0-9a-f]+)$ ]] || { fail "$name: cannot read the ret operand '$operand'"; continue; }
    [ $((operand)) -eq "$want" ] || fail "$name ($count arguments): ret $operand, expected ret $want"
  done <<<"$rets"
done <<<"$expected"

# Imports: Windows system DLLs only (the compiler runtime is linked in).
allowed='^(kernel32|user32|advapi32|ole32|oleaut32|msvcrt|shell32|version|api-ms-win-.*)\.dll$'
while read -r import; do
  grep -qiE "$allowed" <<<"$import" || fail "imports $import, which is not a Windows system DLL"
done < <(awk '/DLL Name:/ { print $3 }' <<<"$headers")

[ $status -eq 0 ] && echo "Prepkit.dll: 18 stdcall exports with the .def's argument counts, system imports only"
exit $status
