#!/usr/bin/env bash
# test-kvtool.sh BINDIR WORKDIR
# kvtool end to end under Wine against the simulated camera (its default configuration: a
# class-2 camera on port 0, a class-1 camera on port 1), including its messages for mistakes.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
work=$2
rm -rf "$work" && mkdir -p "$work/serial" "$work/doctor"
source "$here/wine-env.sh"
# The simulated cameras' configuration files (camera numbers 200001 and 100001) from earlier
# runs would change what the cameras start with: the test starts without them and leaves none.
config_files=("$WINEPREFIX/drive_c/windows/system32/0000200001.xml" "$WINEPREFIX/drive_c/windows/system32/0000100001.xml")
rm -f "${config_files[@]}"
trap 'rm -f "${config_files[@]}"' EXIT
cp "$bin/clsersim.dll" "$work/serial/"
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
dir=$(winpath "$work/serial")
passed=0
failed=0

# expect EXIT PATTERN -- kvtool arguments: runs kvtool, checks its exit code and that its output
# (stdout and stderr) matches the extended regular expression.
expect() {
  local code=$1 pattern=$2
  shift 3
  local out rc
  out=$("$here/wine-run" "$bin/kvtool.exe" "$@" 2>&1)
  rc=$?
  out=$(tr -d '\r' <<<"$out")
  if [ "$rc" = "$code" ] && grep -Eq -- "$pattern" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: kvtool %s\n  expected exit %s and /%s/, got exit %s:\n%s\n' "$*" "$code" "$pattern" "$rc" "$out"
  fi
}

expect 0 'Usage:' -- --help
expect 0 'Usage: kvtool set' -- set --help
expect 2 'unknown subcommand' -- frobnicate
expect 0 '^0 +[0-9]+ +2 ' -- enum --dir "$dir"
expect 0 '"sensorClass": 1' -- enum --dir "$dir" --json
expect 0 'sensor-class +2' -- info 0 --dir "$dir"
expect 0 '"sensor-class": 1' -- info 1 --dir "$dir" --json
expect 1 'no camera with key 77' -- info 77 --dir "$dir"
expect 2 "'abc' is not a camera key" -- info abc --dir "$dir"
expect 0 'Exposure +5000 ' -- get 0 Exposure Period --dir "$dir"
expect 0 '"RecordMode": \{"value": 1' -- get 0 --json --dir "$dir"
expect 2 "unknown parameter 'Foo'" -- get 0 Foo --dir "$dir"
expect 0 'Period = 20000' -- set 0 Period=20000 Exposure=1000 --dir "$dir"
expect 1 'Exposure=60000 refused: the value must lie in 1\.\.' -- set 0 Exposure=60000 --dir "$dir"
expect 1 'OverlapRow is read only' -- set 0 OverlapRow=1 --dir "$dir"
expect 2 "unknown parameter 'Gian'" -- set 0 Gian=1 --dir "$dir"
expect 2 "'x' is not a number for Gain" -- set 0 Gain=x --dir "$dir"
expect 0 'start sent' -- cmd 0 start --dir "$dir"
expect 0 'trigger sent' -- cmd 1 trigger --dir "$dir"
expect 2 "unknown command 'jump'" -- cmd 0 jump --dir "$dir"
expect 0 '512 bytes read' -- eeprom 0 read "$(winpath "$work/block.bin")" --dir "$dir"
if [ "$(head -c 6 "$work/block.bin" 2>/dev/null | tail -c 4)" = "VINF" ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED: the EEPROM block read carries no VINF signature at byte 2"; fi
expect 2 'add --yes' -- eeprom 0 write "$(winpath "$work/block.bin")" --dir "$dir"
expect 0 '512 bytes programmed' -- eeprom 0 write "$(winpath "$work/block.bin")" --yes --dir "$dir"
expect 1 'cannot open .*missing\.bin' -- eeprom 0 write "$(winpath "$work/missing.bin")" --yes --dir "$dir"
expect 0 'baud-rate code 8 \(57600 baud\)' -- baud
expect 1 'baud-rate code 256 refused' -- baud 256

# A raw frame of a 64 x 16 window of a variant-2 sensor: no calibration file, offset stage on.
head -c $((64 * 16)) /dev/urandom >"$work/frame.raw"
expect 0 'corrected 64x16 window' -- correct 4711 2 "$(winpath "$work/frame.raw")" "$(winpath "$work/out.png")" \
  --window 0,0,64,16 --flags offset
if [ "$(head -c 4 "$work/out.png" | tail -c 3)" = "PNG" ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED: no PNG written"; fi
expect 1 'does not hold one raw frame' -- correct 4711 2 "$(winpath "$work/frame.raw")" "$(winpath "$work/o.png")"
expect 1 'cannot open .*nothing\.raw' -- correct 4711 2 "$(winpath "$work/nothing.raw")" "$(winpath "$work/o.png")"
expect 2 'sensor variant is 1, 2 or 3' -- correct 4711 7 a.raw b.png

# doctor: a DLL the driver excludes, a file that is not a DLL, a 32-bit DLL.
cp "$bin/clsersim.dll" "$work/doctor/clserzor.dll"
echo "not a DLL" >"$work/doctor/clsertxt.dll"
i686-w64-mingw32-gcc -shared -o "$work/doctor/clser32.dll" -x c - <<<'int unused;'
expect 0 'clserzor.dll \(64-bit Windows DLL\).*' -- doctor --dir "$(winpath "$work/doctor")"
expect 0 'excluded: the driver never loads' -- doctor --dir "$(winpath "$work/doctor")"
expect 0 'a 32-bit library cannot load into a 64-bit program' -- doctor --dir "$(winpath "$work/doctor")"
expect 0 'clsertxt.dll \(neither a Windows DLL nor a Linux shared object\)' -- doctor --dir "$(winpath "$work/doctor")"
expect 0 '"manufacturer": "Torvik Simulated Grabber"' -- doctor --json --dir "$(winpath "$work/doctor")"

echo "kvtool: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
