#!/usr/bin/env bash
# pack.sh OUT VERSION [KIT]   Torvik.Kvcore.VERSION.nupkg in OUT from the assembly built there: a zip
# of the .nuspec, lib/netstandard2.0/ (the assembly, its XML documentation and Mono's library map)
# and, with KIT (an SDK tree), the driver for each runtime: runtimes/win-x64/native/Kvcore.dll and
# runtimes/linux-x64/native/libkvcore.so.1, where NuGet's restore finds them for .NET Core and .NET.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$1" && pwd)
version=$2
kit=${3:-}
/usr/bin/python3 - "$here" "$out" "$version" "$kit" <<'PY'
import sys, zipfile
from pathlib import Path

here, out, version, kit = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3], sys.argv[4]
entries = {"Torvik.Kvcore.nuspec": (here / "Torvik.Kvcore.nuspec").read_text().replace("@VERSION@", version).encode()}
for name in ("Torvik.Kvcore.dll", "Torvik.Kvcore.xml", "Torvik.Kvcore.dll.config"):
    entries[f"lib/netstandard2.0/{name}"] = (out / name).read_bytes()
if kit:
    entries["runtimes/win-x64/native/Kvcore.dll"] = (Path(kit) / "x64" / "Kvcore.dll").read_bytes()
    entries["runtimes/linux-x64/native/libkvcore.so.1"] = (Path(kit) / "linux-x64" / "lib" / "libkvcore.so.1").read_bytes()
# The parts every package of the Open Packaging Conventions carries.
entries["[Content_Types].xml"] = (
    '<?xml version="1.0" encoding="utf-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="nuspec" ContentType="application/octet"/><Default Extension="dll" ContentType="application/octet"/>'
    '<Default Extension="xml" ContentType="application/octet"/><Default Extension="config" ContentType="application/octet"/>'
    '<Default Extension="1" ContentType="application/octet"/></Types>').encode()
entries["_rels/.rels"] = (
    '<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Torvik.Kvcore.nuspec" Id="R1"/>'
    '</Relationships>').encode()
package = out / f"Torvik.Kvcore.{version}.nupkg"
with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as archive:
    for name, data in entries.items():
        archive.writestr(zipfile.ZipInfo(name, (2027, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
PY
