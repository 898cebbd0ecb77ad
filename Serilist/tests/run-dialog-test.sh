#!/usr/bin/env bash
# Runs the dialog test program under Wine and takes the screenshots it asks for from the Xvfb
# display: the program writes NAME.request (the rectangle "x y width height") into a folder we
# share with it and waits for NAME.done; the picture goes to ARTIFACTS/NAME.png.
#   run-dialog-test.sh SOURCE_ROOT TEST_EXE ARTIFACTS
set -uo pipefail
root=$1
test_exe=$2
artifacts=$3
source "$root/scripts/wine-env.sh"
if [ -z "${DISPLAY:-}" ]; then
  echo "run-dialog-test: no display; start one with scripts/wine-session start" >&2
  exit 1
fi

mkdir -p "$artifacts"
exchange=$(mktemp -d)
trap 'rm -rf "$exchange"' EXIT
# The program sees the folder through Wine's Z: drive, which maps the Unix root.
export KV_SCREENSHOT_DIR="Z:${exchange//\//\\}"

"$WINELOADER" "$test_exe" --gtest_brief=1 &
test_pid=$!

serve_requests() {
  local request name rect w h x y
  for request in "$exchange"/*.request; do
    [ -e "$request" ] || continue
    name=$(basename "$request" .request)
    read -r x y w h <"$request" || true
    if [ -n "${h:-}" ]; then
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$artifacts/$name.png"
    else
      import -window root "$artifacts/$name.png"
    fi
    echo "run-dialog-test: screenshot $artifacts/$name.png"
    mv "$request" "$exchange/$name.done"
  done
}

while kill -0 "$test_pid" 2>/dev/null; do
  serve_requests
  sleep 0.1
done
wait "$test_pid"
