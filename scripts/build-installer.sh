#!/usr/bin/env bash
# build-installer.sh DIST PREPKIT OUTFILE [--amd64]
# Builds the kit's installer from an SDK tree with makensis.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd)
prepkit=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
outfile=$3
mkdir -p "$(dirname "$outfile")"
outfile=$(cd "$(dirname "$outfile")" && pwd)/$(basename "$outfile")
extra=()
[ "${4:-}" = "--amd64" ] && extra+=(-DKV_AMD64)

eval "$(sed -n 's/^set(\(KV_VERSION_[A-Z]*\) \([0-9]*\))$/\1=\2/p' "$here/../cmake/KvVersion.cmake")"
version="$KV_VERSION_MAJOR.$KV_VERSION_MINOR.$KV_VERSION_PATCH.$KV_VERSION_BUILD"
# The installers' own version text: one digit, two digits, two digits (1.04.07).
version_text=$(printf '%d.%02d.%02d' "$KV_VERSION_MAJOR" "$KV_VERSION_MINOR" "$KV_VERSION_PATCH")

makensis -V1 -NOCD -DKV_DIST="$dist" -DKV_PREPKIT="$prepkit" -DKV_OUTFILE="$outfile" \
  -DKV_VERSION="$version" -DKV_VERSION_TEXT="$version_text" "${extra[@]}" "$here/../installer/KvSetup.nsi"
