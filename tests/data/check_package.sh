#!/usr/bin/env bash
# Makes the Debian package from the build tree, as the README says, into a folder of its
# own, and checks it: lintian finds no error or warning, the programs, the module and
# the desktop files are where the system looks, and what the programs load at run time
# is among its dependencies.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp" >/dev/null)
deb=$(ls "$tmp"/lyrane-win_*.deb)
if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
    echo "$report"
    exit 1
fi
files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/lyrane ./usr/bin/lyrane-win ./usr/lib/x86_64-linux-gnu/lyrane/lyrane-playback.so \
    ./usr/share/applications/lyrane-win.desktop ./usr/share/mime/packages/lyrane-win.xml \
    ./usr/share/metainfo/org.lyrane.lyrane_win.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/lyrane-win.svg \
    ./usr/share/icons/hicolor/256x256/apps/lyrane-win.png \
    ./usr/share/man/man1/lyrane.1.gz ./usr/share/man/man1/lyrane-win.1.gz \
    ./usr/share/doc/lyrane-win/copyright; do
    grep -qxF "${path/x86_64-linux-gnu/$(dpkg-architecture -qDEB_HOST_MULTIARCH)}" <<<"$files" ||
        { echo "missing: $path"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libfluidsynth3 libsndfile1 qt6-qpa-plugins timgm6mb-soundfont \
    fonts-ipafont-gothic fonts-liberation; do
    grep -q "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends"; exit 1; }
done
