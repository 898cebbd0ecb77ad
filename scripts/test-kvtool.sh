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
# Calibration files come from a directory of the test's own (the registry value comes first in
# the driver's search), whatever other tests left in the prefix.
mkdir -p "$work/cal"
halvex='HKLM\Software\ZOR\Halvex'
"$WINELOADER" reg add "$halvex" /v CalibrationFileDirectory /d "Z:${work//\//\\}\\cal" /f >/dev/null 2>&1
cleanup() {
  rm -f "${config_files[@]}"
  "$WINELOADER" reg delete "$halvex" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
cp "$bin/clsersim.dll" "$work/serial/"
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
dir=$(winpath "$work/serial")
passed=0
failed=0

# expect EXIT PATTERN -- kvtool arguments: runs kvtool (or $program), checks its exit code and
# that its output (stdout and stderr) matches the extended regular expression.
program=kvtool
expect() {
  local code=$1 pattern=$2
  shift 3
  local out rc
  out=$("$here/wine-run" "$bin/$program.exe" "$@" 2>&1)
  rc=$?
  out=$(tr -d '\r' <<<"$out")
  if [ "$rc" = "$code" ] && grep -Eq -- "$pattern" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s %s\n  expected exit %s and /%s/, got exit %s:\n%s\n' "$program" "$*" "$code" "$pattern" "$rc" "$out"
  fi
}

expect 0 'Usage:' -- --help
expect 0 'Usage:' -- -h
expect 0 'Exit codes: 0 done' -- --help
expect 0 '^kvtool [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+, Kvcore\.dll [0-9]+\.[0-9]+' -- --version
expect 0 'Usage: kvtool set' -- set --help
expect 0 '32 reference bytes followed by WIDTH' -- correct --help
expect 2 'unknown subcommand' -- frobnicate
expect 2 "unknown option '--frob' for enum" -- enum --frob --dir "$dir"
expect 0 '^0 +[0-9]+ +2 ' -- enum --dir "$dir"
expect 0 '"sensorClass": 1' -- enum --dir "$dir" --json
expect 0 'sensor-class +2' -- info 0 --dir "$dir"
# One key style for every command: the descriptor's field names in enum and info alike.
expect 0 '"cameraKey": 1, "cameraNumber": 100001' -- enum --dir "$dir" --json
expect 0 '"cameraNumber": 100001' -- info 1 --dir "$dir" --json
expect 0 '"sensorClass": 1' -- info 1 --dir "$dir" --json
expect 1 'no camera with key 77' -- info 77 --dir "$dir"
expect 2 "'abc' is not a camera key" -- info abc --dir "$dir"
expect 2 "'-1' is not a camera key" -- info -1 --dir "$dir"
# Errors under --json are one JSON document on stdout.
expect 2 "^\\{\"error\": \"unknown parameter 'Foo'.*\"exitCode\": 2\\}$" -- get 0 Foo --json --dir "$dir"
expect 1 '^\{"error": "no camera with key 77.*"exitCode": 1\}$' -- info 77 --json --dir "$dir"
expect 0 'Exposure +5000 ' -- get 0 Exposure Period --dir "$dir"
expect 0 '"RecordMode": \{"value": 1' -- get 0 --json --dir "$dir"
# A fresh class-1 camera keeps its period of 2000 us below the present minimum: shown, marked.
expect 0 'Period +2000 +us +range [0-9]+\.\.100000 \(outside the present range\)' -- get 1 Period --dir "$dir"
expect 0 '"Period": \{"value": 2000, .*"inRange": false' -- get 1 Period --json --dir "$dir"
expect 0 '"Gain": \{"value": 0, .*"inRange": true' -- get 1 Gain --json --dir "$dir"
expect 2 "unknown parameter 'Foo'" -- get 0 Foo --dir "$dir"
expect 0 'Period = 20000' -- set 0 Period=20000 Exposure=1000 --dir "$dir"
expect 1 'Exposure=60000 refused: the value must lie in 1\.\..*nothing was applied' -- set 0 Exposure=60000 --dir "$dir"
expect 2 'OverlapRow is read only.*nothing was applied' -- set 0 OverlapRow=1 --dir "$dir"
expect 2 "unknown parameter 'Gian'" -- set 0 Gian=1 --dir "$dir"
expect 2 "'x' is not a number for Gain" -- set 0 Gain=x --dir "$dir"
expect 2 "'-1' is not a number for Gain" -- set 0 Gain=-1 --dir "$dir"
# Every assignment that can be checked is checked before the camera is touched; each refusal
# below leaves Gain as it was (the configuration file carries it from run to run).
expect 2 'ModeIndex is read only.*nothing was applied' -- set 1 Gain=2 ModeIndex=1 --dir "$dir"
expect 1 'Exposure=999999 refused: the value must lie in 1\.\.[0-9]+ now; nothing was applied' -- \
  set 1 Gain=2 Exposure=999999 --dir "$dir"
expect 1 'Gain=9 refused: the value must lie in 0\.\.3 now; nothing was applied' -- set 1 Exposure=100 Gain=9 --dir "$dir"
expect 1 'RowMask takes row ranges below 1024.*nothing was applied' -- set 1 Gain=2 RowMask=0-1500 --dir "$dir"
expect 0 'Gain +0 ' -- get 1 Gain --dir "$dir"
# A range that an earlier assignment moves is checked by the driver when its turn comes; the
# message then names exactly what was applied.
expect 1 'Exposure=30000 refused: the value must lie in 1\.\.19999 now.*applied before it: Gain=1, Period=20000; not applied: Exposure=30000, RecordMode=0' -- \
  set 0 Gain=1 Period=20000 Exposure=30000 RecordMode=0 --dir "$dir"
expect 0 'Gain +1 ' -- get 0 Gain --dir "$dir"
expect 0 '"applied": \{"Gain": 0\}' -- set 0 Gain=0 --json --dir "$dir"
expect 0 'start sent' -- cmd 0 start --dir "$dir"
expect 0 'trigger sent' -- cmd 1 trigger --dir "$dir"
expect 2 "unknown command 'jump'" -- cmd 0 jump --dir "$dir"
expect 0 '512 bytes read' -- eeprom 0 read "$(winpath "$work/block.bin")" --dir "$dir"
if [ "$(head -c 6 "$work/block.bin" 2>/dev/null | tail -c 4)" = "VINF" ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED: the EEPROM block read carries no VINF signature at byte 2"; fi
expect 2 'add --yes' -- eeprom 0 write "$(winpath "$work/block.bin")" --dir "$dir"
expect 0 '512 bytes programmed' -- eeprom 0 write "$(winpath "$work/block.bin")" --yes --dir "$dir"
expect 1 'cannot open .*missing\.bin' -- eeprom 0 write "$(winpath "$work/missing.bin")" --yes --dir "$dir"
# One rule for baud-rate codes in `baud` and `--baud`: 0 or exactly one rate code, else exit 2.
expect 0 'baud-rate code 8 \(57600 baud\)' -- baud
expect 0 'baud-rate code 128 \(921600 baud\)' -- baud 128
expect 0 'baud-rate code 0 \(no preference\)' -- baud 0
expect 0 '"code": 16' -- baud 16 --json
for code in 3 256 -1 0x300 x; do
  expect 2 "'$code' is not a baud-rate code" -- baud "$code"
  expect 2 "--baud takes 0 \\(no preference\\) or one rate code.*'$code'" -- enum --baud "$code" --dir "$dir"
done
expect 0 '^1 +100001 ' -- enum --baud 128 --dir "$dir"

# A raw frame of a 64 x 16 window of a variant-2 sensor: no calibration file, offset stage on.
# The frame passes unchanged, with a warning that names the file the driver looked for.
head -c $((64 * 16)) /dev/urandom >"$work/frame.raw"
expect 0 'warning: no calibration file .*\\cal\\vemto_tq_00004711\.dat.*ZORCOMMON' -- \
  correct 4711 2 "$(winpath "$work/frame.raw")" "$(winpath "$work/out.png")" --window 0,0,64,16 --flags offset
expect 0 'wrote the uncalibrated 64x16 window' -- \
  correct 4711 2 "$(winpath "$work/frame.raw")" "$(winpath "$work/out.png")" --window 0,0,64,16 --flags offset
expect 0 '"calibrated": false' -- \
  correct 4711 2 "$(winpath "$work/frame.raw")" "$(winpath "$work/out.png")" --window 0,0,64,16 --json
check_png() { # PNG RAW [MAX_RATIO]: the PNG decodes to RAW's pixels (and is compressed)
  local out
  if out=$(python3 "$here/check-png.py" "$@" 2>&1); then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAILED: $out"; fi
}
check_png "$work/out.png" "$work/frame.raw"
# A whole variant-1 frame with flat areas, a gradient and noise: decoded exactly, and compressed.
python3 -c "
import random
random.seed(7)
rows = [bytes([(x + y) % 256 if y < 300 else 40 if y < 700 else random.randrange(256) for x in range(1280)])
        for y in range(1024)]
open('$work/full.raw', 'wb').write(b''.join(rows))"
expect 0 'wrote the uncalibrated 1280x1024 window' -- correct 4711 1 "$(winpath "$work/full.raw")" \
  "$(winpath "$work/full.png")"
check_png "$work/full.png" "$work/full.raw" 0.5
printf 'not a calibration file' >"$work/cal/vemto_tq_00004712.dat"
expect 0 'warning: .*\\cal\\vemto_tq_00004712\.dat is not a calibration file' -- \
  correct 4712 2 "$(winpath "$work/frame.raw")" "$(winpath "$work/out.png")" --window 0,0,64,16
# Flags the driver cannot honour and windows off the sensor are refused with the reason.
expect 2 'gain stage runs only together with the offset stage' -- correct 4711 2 a.raw b.png --flags gain
expect 2 'gain stage runs only together with the offset stage' -- correct 4711 2 a.raw b.png --flags 2
expect 2 'flags 99 hold bits the correction does not know' -- correct 4711 2 a.raw b.png --flags 99
expect 2 '--flags takes a number or a list' -- correct 4711 2 a.raw b.png --flags offset,blur
expect 2 'window 2300,0,64,16 .*within the 2320x1728 sensor of variant 2' -- correct 4711 2 a.raw b.png \
  --window 2300,0,64,16
expect 2 'window 0,1000,64,30 .*within the 1280x1024 sensor of variant 1' -- correct 4711 1 a.raw b.png \
  --window 0,1000,64,30
expect 2 'must be non-empty' -- correct 4711 3 a.raw b.png --window 0,0,0,16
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

# doctor probes every port as discovery does and says what each one did; a simulated camera's
# configuration message is shown with its DLL. The .ini carries end-of-line comments.
mkdir -p "$work/ports"
cp "$bin/clsersim.dll" "$work/ports/clsersim.dll"
cp "$bin/clsersim.dll" "$work/ports/clserbad.dll"
cat >"$work/ports/clsersim.ini" <<'INI'
[device]
manufacturer = "Bench; grabber"   ; quoted: keeps its ';'
[port0]               ; the default class-2 camera
[port1]
faults = no_answer    ; a camera that never replies
[port2]
faults = wrong_signature
[port3]
faults = init_fails
[port4]
faults = null_reference
[port6]
camera = class1
camera_number = 4711  ; a comment, not part of the number
INI
printf '[port0]\nfirmware_version = lots\n' >"$work/ports/clserbad.ini"
ports=$(winpath "$work/ports")
while IFS='|' read -r pattern; do
  expect 0 "$pattern" -- doctor --dir "$ports"
done <<'CASES'
manufacturer "Bench; grabber", Camera Link version 3, 7 port\(s\)
port 0: camera 200001 \(class 2, variant 2, firmware 20\), key 0 at 57600 baud
port 1: no answer at 57600 baud: CL_ERR_TIMEOUT \(-10004\)
port 2: answered at 57600 baud without the VINF signature
port 3: clSerialInit failed: CL_ERR_PORT_IN_USE \(-10003\)
port 4: clSerialInit succeeded but gave no serial reference
port 5: no answer
port 6: camera 4711 \(class 1, variant 1, firmware 8\), key 6
configuration: .*clserbad\.ini line 2: firmware_version must be a number from 0 to 255; the configuration file is ignored
CASES
expect 0 'port 0: camera 200001 .* at 19200 baud' -- doctor --baud 2 --dir "$ports"
expect 0 '"ports": \[\{"index": 0, "result": "camera", "baudRate": 8, "cameraKey": 0, "cameraNumber": 200001' -- \
  doctor --json --dir "$ports"
expect 0 '\{"index": 1, "result": "noAnswer", "baudRate": 8, "status": -10004\}' -- doctor --json --dir "$ports"
expect 0 '"result": "wrongSignature"' -- doctor --json --dir "$ports"
expect 0 '"configurationMessage": ".*clserbad\.ini line 2' -- doctor --json --dir "$ports"
expect 0 '^6 +4711 +1 ' -- enum --dir "$ports"

# The demo explains itself and runs nothing, writes nothing, for --help or a mistake.
program=kvdemo
expect 0 'Usage: kvdemo' -- --help --out "$(winpath "$work/demo")"
expect 2 "kvdemo: unknown argument '--frob'" -- --out "$(winpath "$work/demo")" --frob
expect 2 "a value is missing after '--out'" -- --out
if [ ! -e "$work/demo" ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED: kvdemo --help or a wrong argument created $work/demo"; fi
program=kvtool

# selftest passes on the default cameras; on a faulty camera (status bit 0 set, or an information
# block too short for the camera's fields) it names the check that failed.
expect 0 'PASS configFile .*0000200001\.xml written at the close' -- selftest 0 --dir "$dir"
expect 0 'PASS ranges .*Period 2000 outside' -- selftest 1 --dir "$dir"
expect 0 '"passed": true, "failedChecks": \[\]' -- selftest 1 --json --dir "$dir"
expect 2 'usage: kvtool selftest KEY' -- selftest --dir "$dir"
expect 2 'usage: kvtool selftest KEY' -- selftest 0 1 --dir "$dir"
expect 1 'no camera with key 77' -- selftest 77 --dir "$dir"
mkdir -p "$work/faulty"
cp "$bin/clsersim.dll" "$work/faulty/"
faulty=$(winpath "$work/faulty")
while IFS='|' read -r ini text json; do
  printf '%b' "$ini" >"$work/faulty/clsersim.ini"
  expect 1 "$text" -- selftest 0 --dir "$faulty"
  expect 1 "$json" -- selftest 0 --json --dir "$faulty"
done <<'CASES'
[port0]\ncamera = class2\nstatus_bits = 1\n|FAIL status +status 1|"failedChecks": \["status"\]
[port0]\ncamera = class2\nblock_length = 20\n|selftest failed: information: .*length word is 20|"failedChecks": \["information"\]
CASES

# --trace: the driver's record of a discovery, every byte of the exchange and the export call.
expect 0 '^0 ' -- enum --dir "$dir" --trace "$(winpath "$work/trace.txt")"
if grep -q 'serial clsersim.dll port 0 clSerialWrite 4 written, timeout 100 ms sent \[09 AF 0F 21\] -> 0' "$work/trace.txt" &&
  grep -q 'export KvEnumCameras(directory=".*count=2) -> 0' "$work/trace.txt"; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED: kvtool --trace recorded no serial exchange or export call"; fi

echo "kvtool: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
