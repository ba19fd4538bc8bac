#!/bin/sh
# cmake --install puts the binary and its manual page under the prefix, and the installed
# binary runs.
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/telka-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/telka" ] || { echo "bin/telka not installed"; exit 1; }
[ -f "$prefix/share/man/man1/telka.1" ] || { echo "share/man/man1/telka.1 not installed"; exit 1; }
version=$("$prefix/bin/telka" --version)
[ "$version" = "telka 0.13.0" ] || { echo "installed binary says: $version"; exit 1; }
