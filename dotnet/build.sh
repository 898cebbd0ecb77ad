#!/usr/bin/env bash
# build.sh OUT [KIT]   The .NET assembly Torvik.Kvcore with Debian's Mono (mcs), its test runner,
#                      its benchmark and the NuGet package, into OUT (build/dotnet). With KIT (the
#                      SDK tree, dist/), the package also carries the kit's driver for Windows x64
#                      and Linux x86-64, and the assembly and the package go to KIT/dotnet.
# Debian's Mono has no reference assembly of .NET Standard 2.0 (its netstandard.dll forwards every
# type to mscorlib, System and System.Core), so the assembly is compiled against the API of .NET
# Framework 4.6.1, the oldest that implements .NET Standard 2.0, and check-surface.sh then proves
# that it uses no type beyond .NET Standard 2.0.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
kit=${2:+$(cd "$2" && pwd)}
api=/usr/lib/mono/4.6.1-api
eval "$(sed -n 's/^set(\(KV_VERSION_[A-Z]*\) \([0-9]*\))$/\1=\2/p' "$here/../cmake/KvVersion.cmake")"
version="$KV_VERSION_MAJOR.$KV_VERSION_MINOR.$KV_VERSION_PATCH"

cat >"$out/Version.g.cs" <<CS
[assembly: System.Reflection.AssemblyVersion("$version.0")]
[assembly: System.Reflection.AssemblyFileVersion("$version.$KV_VERSION_BUILD")]
[assembly: System.Reflection.AssemblyInformationalVersion("$version")]
CS
mcs -nologo -target:library -unsafe -optimize+ -d:TRACE -nostdlib -noconfig -warnaserror+ \
  -r:"$api/mscorlib.dll" -r:"$api/System.dll" -r:"$api/System.Core.dll" \
  -doc:"$out/Torvik.Kvcore.xml" -out:"$out/Torvik.Kvcore.dll" "$here"/Torvik.Kvcore/*.cs "$out/Version.g.cs"
cp "$here/Torvik.Kvcore/Torvik.Kvcore.dll.config" "$out/"
"$here/check-surface.sh" "$out/Torvik.Kvcore.dll"

program() { # program NAME SOURCES...
  local name=$1
  shift
  mcs -nologo -target:exe -unsafe -optimize+ -d:TRACE -r:"$out/Torvik.Kvcore.dll" -out:"$out/$name.exe" "$@"
}
program KvcoreTests "$here"/tests/*.cs
program KvcoreBench "$here"/bench/*.cs "$here/tests/CalibrationWriter.cs"

"$here/pack.sh" "$out" "$version" "$kit"
if [ -n "$kit" ]; then
  rm -rf "$kit/dotnet"
  mkdir -p "$kit/dotnet"
  cp "$out"/Torvik.Kvcore.{dll,xml,dll.config} "$out/Torvik.Kvcore.$version.nupkg" "$kit/dotnet/"
fi
