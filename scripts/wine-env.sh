# Sourced by the scripts that run Windows programs: one Wine prefix inside the build folder,
# never the user's ~/.wine, and quiet Wine diagnostics.
kv_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$kv_root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompts: nothing of ours needs .NET or the HTML engine.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
# The 64-bit loader runs the 64-bit programs. Debian's `wine` front end prefers the 32-bit loader
# whenever wine32 is installed, and that loader cannot start where the kernel runs no 32-bit
# ELF programs, so the loader is named directly.
export WINELOADER=/usr/lib/wine/wine64
# 32-bit Windows programs need the 32-bit loader; KV_WINE32_OK tells whether it can run here.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  export KV_WINE32_OK=1
else
  export KV_WINE32_OK=0
fi
# Programs with windows draw on the Xvfb display that `wine-session start` keeps for the run.
if [ -f "$kv_root/build/wine-session/display" ]; then
  export DISPLAY="$(cat "$kv_root/build/wine-session/display")"
fi
