#!/usr/bin/env bash
# check-surface.sh ASSEMBLY   Fails when the assembly uses a type that .NET Standard 2.0 lacks: every
# type it refers to must be one that Mono's netstandard.dll forwards (that facade lists exactly the
# .NET Standard 2.0 types). Members are not checked; the types are what changes between profiles.
set -euo pipefail
facade=/usr/lib/mono/4.7.1-api/Facades/netstandard.dll
standard=$(monodis "$facade" 2>/dev/null | sed -n 's/^\.class extern forwarder \(.*\)$/\1/p' | sort -u)
used=$(monodis --typeref "$1" | sed -n 's/^[0-9]*: \[[^]]*\]\([^/]*\).*$/\1/p' | sort -u)
missing=$(comm -23 <(echo "$used") <(echo "$standard"))
if [ -n "$missing" ]; then
  echo "check-surface: $1 uses types outside .NET Standard 2.0:" >&2
  echo "$missing" >&2
  exit 1
fi
