#!/usr/bin/env bash
# build.sh OUT   The .NET assembly Torvik.Kvcore with Debian's Mono (mcs), its test runner and
#                its benchmark, and the NuGet package, all into OUT (build/dotnet).
# Debian's Mono has no reference assembly of .NET Standard 2.0 (its netstandard.dll forwards every
# type to mscorlib, System and System.Core), so the assembly is compiled against the 4.7.1 API, the
# .NET Framework that implements .NET Standard 2.0; check-surface.sh then proves that it uses
# nothing beyond .NET Standard 2.0.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
api=/usr/lib/mono/4.7.1-api
eval "$(sed -n 's/^set(\(KV_VERSION_[A-Z]*\) \([0-9]*\))$/\1=\2/p' "$here/../cmake/KvVersion.cmake")"
version="$KV_VERSION_MAJOR.$KV_VERSION_MINOR.$KV_VERSION_PATCH"

cat >"$out/Version.g.cs" <<CS
[assembly: System.Reflection.AssemblyVersion("$version.0")]
[assembly: System.Reflection.AssemblyFileVersion("$version.$KV_VERSION_BUILD")]
[assembly: System.Reflection.AssemblyInformationalVersion("$version")]
CS
mcs -nologo -target:library -unsafe -optimize+ -d:TRACE -nostdlib -noconfig -warnaserror+ \
  -r:"$api/Facades/netstandard.dll" -r:"$api/mscorlib.dll" -r:"$api/System.dll" -r:"$api/System.Core.dll" \
  -doc:"$out/Torvik.Kvcore.xml" -out:"$out/Torvik.Kvcore.dll" "$here"/Torvik.Kvcore/*.cs "$out/Version.g.cs"
cp "$here/Torvik.Kvcore/Torvik.Kvcore.dll.config" "$out/"
"$here/check-surface.sh" "$out/Torvik.Kvcore.dll"

for program in tests:KvcoreTests bench:KvcoreBench; do
  mcs -nologo -target:exe -unsafe -optimize+ -d:TRACE -r:"$out/Torvik.Kvcore.dll" -out:"$out/${program#*:}.exe" \
    "$here/${program%%:*}"/*.cs
done

"$here/pack.sh" "$out" "$version"
