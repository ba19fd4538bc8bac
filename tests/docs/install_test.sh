#!/bin/sh
# cmake --install puts the binary, its manual pages, documents, catalogue and completions under the prefix,
# and the installed binary runs.
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/telka-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/telka" ] || { echo "bin/telka not installed"; exit 1; }
for f in share/man/man1/telka.1.gz share/man/ja/man1/telka.1.gz share/doc/telka/LICENSE \
         share/doc/telka/examples/TELKA.CFG share/locale/ja/LC_MESSAGES/telka.mo \
         share/bash-completion/completions/telka share/zsh/site-functions/_telka \
         share/fish/vendor_completions.d/telka.fish; do
    [ -f "$prefix/$f" ] || { echo "$f not installed"; exit 1; }
done
version=$("$prefix/bin/telka" --version | head -n 1)
[ "$version" = "telka 0.13.0" ] || { echo "installed binary says: $version"; exit 1; }
