#!/usr/bin/env bash
# Each man page formats without a warning from groff (as lintian formats them) and
# holds the sections a reader looks for.
#   check_man_pages.sh PAGE.1.gz...
set -euo pipefail
for page in "$@"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [[ -n $warnings ]]; then
        echo "$page: $warnings"
        exit 1
    fi
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "SEE ALSO"; do
        grep -q "^$section" <<<"$text" || { echo "$page: no $section"; exit 1; }
    done
done
# lyrane's page tells every command with its options, as the program does.
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$1" 2>/dev/null)
for usage in "lyrane render SONG.lrn [-o OUT] [--repeat N]" "--max-minutes=N" "lyrane check SONG.lrn..." \
    "lyrane import SONG.mid [-o OUT] [--track N] [--channel N]" "lyrane transpose SONG.lrn N" \
    "lyrane musicxml SONG.lrn" "lyrane abc SONG.lrn" "--octaves"; do
    grep -qF -- "$usage" <<<"$text" || { echo "$1: no $usage"; exit 1; }
done
