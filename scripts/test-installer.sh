#!/usr/bin/env bash
# test-installer.sh DIST PREPKIT64 WORKDIR
# Builds the installer as a 64-bit program around the 64-bit build of Prepkit (this machine runs
# no 32-bit programs), installs the kit silently under Wine with a CameraFiles folder beside the
# installer, checks files, registry, environment and Path, uninstalls and checks again, and keeps
# a screenshot of the installer's first page.
set -euo pipefail
# A command that fails outside `check` ends the script: it says which one, never silently.
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" exited $?" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
dist=$1
prepkit=$2
work=$3
source "$here/wine-env.sh"
rm -rf "$work" && mkdir -p "$work/CameraFiles" "$work/artifacts"
passed=0
failed=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $what"
    failed=$((failed + 1))
  fi
}
wine() { "$WINELOADER" "$@"; }
reg_value() { # key value -> data, or nothing when the value is absent (an answer, not a failure)
  # reg.exe answers an absent value and its own failure alike (exit 1, no data), and under load
  # it has failed now and then. So the whole key is listed: a key that lists without the value is
  # a sure answer at once; a key that does not list (absent, or reg.exe failed) is asked for three
  # times, and what reg.exe said goes to the log.
  local attempt out
  for attempt in 1 2 3; do
    if out=$(wine reg query "$1" 2>&1); then
      break
    fi
    echo "reg query $1 (attempt $attempt): $(tr -d '\r' <<<"$out" | tail -1)" >&2
    sleep 1
  done
  # Value names are matched as Windows matches them: without regard to case.
  tr -d '\r' <<<"$out" | awk -v v="$2" 'tolower($1) == tolower(v) { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
envkey='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

# The shipped form: a 32-bit installer around the 32-bit Prepkit.dll. Built and checked here;
# it runs wherever 32-bit programs run.
"$here/build-installer.sh" "$dist" "$dist/x86/Prepkit.dll" "$work/KvSetup.exe"
check "the shipped installer is a 32-bit program" grep -q 'file format pei-i386' \
  <(i686-w64-mingw32-objdump -f "$work/KvSetup.exe" 2>/dev/null)
"$here/build-installer.sh" "$dist" "$prepkit" "$work/KvSetup64.exe" --amd64
# Calibration files as they come from the factory: the installer copies them by name only.
printf 'ZOR-CCF\0' >"$work/CameraFiles/vemto_tq_00004711.dat"
printf 'ZOR-CCF\0' >"$work/CameraFiles/vemto_12_3456_7890.dat"

original_path=$(reg_value "$envkey" Path)
original_zorcommon=$(reg_value "$envkey" ZORCOMMON)
documents_zor="$WINEPREFIX/drive_c/users/Public/Documents/ZOR"
had_documents_zor=$([ -e "$documents_zor" ] && echo 1 || echo 0)
# The prefix is shared by every test: what the install leaves by design (ZORCOMMON, the
# calibration files in the documents folder) is removed again, so no later test sees it.
restore() {
  wine reg add "$envkey" /v Path /t REG_EXPAND_SZ /d "$original_path" /f >/dev/null 2>&1 || true
  if [ -z "$original_zorcommon" ]; then
    wine reg delete "$envkey" /v ZORCOMMON /f >/dev/null 2>&1 || true
  fi
  if [ "$had_documents_zor" = 0 ]; then rm -rf "$documents_zor"; fi
}
trap restore EXIT

kit="$WINEPREFIX/drive_c/TorvikKit"
# A newer kit already installed: a silent install of this one backs off and installs nothing.
wine reg add 'HKLM\Software\Torvik\CameraKit' /v VersionText /d 9.99.99 /f >/dev/null 2>&1
wine "$work/KvSetup64.exe" /S '/D=C:\TorvikKit' || true
check "no downgrade over a newer kit" test ! -e "$kit/bin/Kvcore.dll"
wine reg delete 'HKLM\Software\Torvik\CameraKit' /f >/dev/null 2>&1

# The install itself, with the firewall authorization asked for (Wine's own firewall answers).
rc=0
wine "$work/KvSetup64.exe" /S /FIREWALL '/D=C:\TorvikKit' || rc=$?
check "installer exit code ($rc)" test "$rc" -eq 0
for f in bin/Kvcore.dll bin/Serilist.exe bin/kvtool.exe bin/clsersim.dll bin/genicam/TorvikCLProtocol.dll \
         include/Kvcore.h include/KvCLProtocol.h lib/libKvcore.dll.a \
         lib/Kvcore.lib lib/Kvcore.def lib/cmake/Kvcore/KvcoreConfig.cmake Uninstall.exe; do
  check "installed $f" test -f "$kit/$f"
done
check "installed the .NET assembly and its package" test -f "$kit/dotnet/Torvik.Kvcore.dll" -a \
  -f "$kit/dotnet/Torvik.Kvcore.xml" -a -n "$(find "$kit/dotnet" -name 'Torvik.Kvcore.*.nupkg')"
for f in matlab/kvcore_mex.c matlab/+kvcore/Camera.m matlab/+kvcore/Correction.m matlab/+kvcore/ServeClient.m; do
  check "installed $f" test -f "$kit/$f"
done
check "no Linux MEX file on Windows" test ! -e "$kit/matlab/kvcore_mex.mex"
check "Start menu entry" test -n "$(find "$WINEPREFIX/drive_c" -iname 'Serilist.lnk' | head -1)"
check "version in the registry" test "$(reg_value 'HKLM\Software\Torvik\CameraKit' VersionText)" != ""
zorcommon=$(reg_value "$envkey" ZORCOMMON)
check "ZORCOMMON published ($zorcommon)" test -n "$zorcommon"
new_path=$(reg_value "$envkey" Path)
check "Path holds the kit's bin folder ($new_path)" grep -qF 'C:\TorvikKit\bin;' <<<"$new_path"
unix_common=$(wine winepath -u "$zorcommon" 2>/dev/null | tr -d "\r" || true)
check "calibration files in $zorcommon\\CameraFiles" test -f "$unix_common/CameraFiles/vemto_tq_00004711.dat" -a \
  -f "$unix_common/CameraFiles/vemto_12_3456_7890.dat"

wine "$kit/Uninstall.exe" /S '_?=C:\TorvikKit'
check "files removed" test ! -e "$kit/bin/Kvcore.dll"
check ".NET assembly removed" test ! -e "$kit/dotnet"
check "MATLAB package removed" test ! -e "$kit/matlab"
check "registry key removed" test -z "$(reg_value 'HKLM\Software\Torvik\CameraKit' VersionText)"
after_path=$(reg_value "$envkey" Path)
check "Path entry removed ($after_path)" test "$after_path" = "$original_path"
check "calibration files kept" test -f "$unix_common/CameraFiles/vemto_tq_00004711.dat"

# The first page, as a user sees it.
wine "$work/KvSetup64.exe" &
installer=$!
sleep 5
import -display "$DISPLAY" -window root "$work/artifacts/installer-welcome.png" 2>/dev/null || true
check "screenshot taken" test -s "$work/artifacts/installer-welcome.png"
wine taskkill /F /IM KvSetup64.exe >/dev/null 2>&1 || kill "$installer" 2>/dev/null || true
wait "$installer" 2>/dev/null || true

echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
