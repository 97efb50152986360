#!/usr/bin/env bash
# The .lrn file type as the system takes it: well-formed XML that update-mime-database
# compiles without a complaint into the type, its glob, its magic and its generic icon;
# the desktop entry opens that type.
#   check_mime_type.sh lyrane-win.xml lyrane-win.desktop
set -euo pipefail
xml=$1 desktop=$2
xmllint --noout "$xml"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/packages"
cp "$xml" "$tmp/packages/"
complaints=$(update-mime-database -V "$tmp" 2>&1 | grep -iE 'warning|error|unknown|invalid' || true)
if [[ -n $complaints ]]; then
    echo "update-mime-database: $complaints"
    exit 1
fi
grep -qx 'application/x-lyrane:audio-x-generic' "$tmp/generic-icons"
grep -qx 'application/x-lyrane:application-x-lyrane' "$tmp/icons"
grep -q ':application/x-lyrane:\*\.lrn' "$tmp/globs2"
grep -aq 'LYRANE Ver\.' "$tmp/magic"
grep -q 'Lyrane song' "$tmp/application/x-lyrane.xml"
grep -qx 'MimeType=application/x-lyrane;' "$desktop"
