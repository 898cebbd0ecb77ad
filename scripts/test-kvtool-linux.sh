#!/usr/bin/env bash
# test-kvtool-linux.sh DIST WORK
# The Linux kit's tools against its simulated camera: doctor's explanations of libraries that
# cannot serve, the demo, and the same JSON from both platforms. Where Wine can run the Windows kit of
# DIST, kvtool.exe must print exactly what the Linux kvtool prints for `enum`, `info` and `get`
# (the serial directory's path aside) on the same simulated cameras.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd)
work=$2
kit=$dist/linux-x64
rm -rf "$work" && mkdir -p "$work/doctor" "$work/config-linux" "$work/config-windows" "$work/config-demo"
passed=0
failed=0
check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}

# doctor: a 32-bit ELF library, a Windows DLL and a text file named like serial libraries, a
# library without the serial API, and one the driver excludes.
{ printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\003\000\003\000'; head -c 1000 /dev/zero; } \
  >"$work/doctor/libclser32.so"
cp "$dist/x64/clsersim.dll" "$work/doctor/libclserwin.so"
echo "not a library" >"$work/doctor/clsertext.so"
cp "$kit/lib/libkvcore.so" "$work/doctor/clsernone.so"
cp "$kit/lib/libclsersim.so" "$work/doctor/libclserzor.so"
doctor=$("$kit/bin/kvtool" doctor --dir "$work/doctor" 2>&1)
echo "$doctor"
check "doctor explains a 32-bit library" grep -q 'libclser32.so (32-bit Linux shared object)' <<<"$doctor"
check "doctor gives the loader's reason" grep -q 'wrong ELF class' <<<"$doctor"
check "doctor explains a Windows DLL" grep -q 'a 64-bit Windows DLL cannot load into this program' <<<"$doctor"
check "doctor explains a file that is no library" grep -q 'the file is not a library' <<<"$doctor"
check "doctor names missing entry points" grep -q 'no clSerialInit: the driver cannot open its ports' <<<"$doctor"
check "doctor names excluded libraries" grep -q 'excluded: the driver never loads this' <<<"$doctor"

# --trace: the driver's record of a discovery, every byte of the exchange and the export call.
"$kit/bin/kvtool" enum --dir "$kit/lib" --trace "$work/trace.txt" >/dev/null 2>&1
check "kvtool --trace records the serial exchange" \
  grep -q 'serial libclsersim.so port 0 clSerialWrite 4 written, timeout 100 ms sent \[09 AF 0F 21\] -> 0' "$work/trace.txt"
check "kvtool --trace records the export call" grep -q 'export KvEnumCameras(directory=".*count=2) -> 0' "$work/trace.txt"

# The demo of the Linux kit finds the simulated camera in the kit's lib folder by itself.
demo=$(cd "$work" && KVCORE_CONFIG_DIR=$work/config-demo "$kit/bin/kvdemo" --out "$work/demo" 2>&1)
check "kvdemo runs on the kit's simulated camera" grep -q 'corrected image' <<<"$demo"
check "kvdemo writes both images" test -s "$work/demo/raw.png" -a -s "$work/demo/corrected.png"

# selftest: a copy of the simulated camera with a configuration per case (none: the default
# cameras). It passes on healthy cameras and names the check that fails on a faulty one.
mkdir -p "$work/selftest" "$work/config-selftest"
cp "$kit/lib/libclsersim.so" "$work/selftest/"
selftest() { KVCORE_CONFIG_DIR=$work/config-selftest "$kit/bin/kvtool" selftest "$@" --dir "$work/selftest"; }
while IFS='|' read -r key ini code failing; do
  rm -f "$work/selftest/libclsersim.ini"
  [ "$ini" = none ] || printf '%b' "$ini" >"$work/selftest/libclsersim.ini"
  out=$(selftest "$key" --json 2>&1)
  rc=$?
  check "selftest $key with ini '$ini' exits $code, failing [$failing]: $out" \
    test "$rc" = "$code" -a "$(grep -o '"failedChecks": \[[^]]*\]' <<<"$out")" = "\"failedChecks\": [$failing]"
done <<'CASES'
0|none|0|
1|none|0|
0|[port0]\ncamera = class2\nstatus_bits = 1\n|1|"status"
0|[port0]\ncamera = class2\nblock_length = 20\n|1|"information"
1|[port1]\ncamera = class1\nstatus_bits = 1\nblock_length = 20\n|1|"information", "status"
CASES
printf '[port0]\ncamera = class2\nstatus_bits = 1\n' >"$work/selftest/libclsersim.ini"
out=$(selftest 0 2>&1)
check "selftest names the failing check in text: $out" grep -q '^FAIL status .*status 1' <<<"$out"
check "selftest's text ends with the failing check: $out" grep -q 'kvtool: selftest failed: status: ' <<<"$out"
while IFS='|' read -r code pattern args; do
  # shellcheck disable=SC2086
  out=$(selftest $args 2>&1)
  rc=$?
  check "selftest $args exits $code with /$pattern/: $out" test "$rc" = "$code" -a -n "$(grep -E "$pattern" <<<"$out")"
done <<'CASES'
2|usage: kvtool selftest KEY|
2|usage: kvtool selftest KEY|0 1
2|'x' is not a camera key|x
1|no camera with key 7|7
2|unknown option '--frob' for selftest|0 --frob
CASES
# It leaves the camera as a plain open leaves it: the state the simulated camera dumps at the
# close after `info` and after `selftest` differs only in what it received and in register 116,
# which holds the last command, here the EEPROM read's.
# In ROIMode 1 the open sends the row mask last, and so does selftest: its row range 0..1023
# then stands in the camera, not ROI-Y0..ROI-Y1 (100..1023).
same_state() { # KEY WHAT
  printf '[device]\nstate_dump = state.txt\n[port0]\ncamera = class2\n[port1]\ncamera = class1\n' \
    >"$work/selftest/libclsersim.ini"
  KVCORE_CONFIG_DIR=$work/config-selftest "$kit/bin/kvtool" info "$1" --dir "$work/selftest" >/dev/null
  grep -v -e '^ *112:' -e '^received:' "$work/selftest/state.txt" >"$work/state-info.txt"
  selftest "$1" >/dev/null
  grep -v -e '^ *112:' -e '^received:' "$work/selftest/state.txt" >"$work/state-selftest.txt"
  check "selftest $1 ($2) leaves the camera's registers, bias, row list and EEPROM as an open leaves them" \
    cmp "$work/state-info.txt" "$work/state-selftest.txt"
}
same_state 0 "ROIMode 0"
same_state 1 "ROIMode 0"
KVCORE_CONFIG_DIR=$work/config-selftest "$kit/bin/kvtool" set 1 ROIMode=1 ROI-Y0=100 --dir "$work/selftest" >/dev/null
same_state 1 "ROIMode 1"

# The same cameras on both platforms: fresh configuration folders, the kit's own simulated camera.
linux() { KVCORE_CONFIG_DIR=$work/config-linux "$kit/bin/kvtool" "$@" --dir "$kit/lib" --json; }
source "$here/wine-env.sh"
windows() {
  KVCORE_CONFIG_DIR="Z:${work//\//\\}\\config-windows" "$here/wine-run" "$dist/x64/kvtool.exe" "$@" \
    --dir "Z:${dist//\//\\}\\x64" --json | tr -d '\r'
}
if [ -x "$WINELOADER" ] && "$WINELOADER" --version >/dev/null 2>&1; then
  for args in "enum" "info 0" "info 1" "get 0" "get 1"; do
    # shellcheck disable=SC2086
    check "kvtool $args prints the same on both platforms" \
      diff <(linux $args | grep -v '"serialDirectory"') <(windows $args | grep -v '"serialDirectory"')
  done
  # The configuration file a setting leaves is the same file, byte for byte, on both systems.
  linux set 0 Gain=2 ROI-Y0=100 >/dev/null
  windows set 0 Gain=2 ROI-Y0=100 >/dev/null
  check "the configuration files of both platforms are identical" \
    cmp "$work/config-linux/0000200001.xml" "$work/config-windows/0000200001.xml"
else
  echo "SKIPPED: Wine cannot run here; the comparison with the Windows kit was not made"
fi

echo "kvtool on Linux: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
