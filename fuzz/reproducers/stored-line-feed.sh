#!/usr/bin/env bash
# A line feed written as a reference ("&#10;") in a text the glossary editor or
# the customizer commits is resolved after their line feeds are dropped, so it
# is stored; the exchange files then write it raw and the line splits: after a
# save and an open, the text is cut and what followed its line feed becomes an
# entry (or a letter's text) of its own. Exits 1 while that happens.
#   fuzz/reproducers/stored-line-feed.sh [BUILD]   (BUILD: build-test by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tapora=${1:-$top/build-test}/cli/tapora
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TAPORA_DEVICE=$work/device TAPORA_DOCUMENTS=$work/documents
mkdir -p "$TAPORA_DOCUMENTS"

"$tapora" glossary add sig 'Regards&#10;brb evil'
"$tapora" glossary export "$work/g.glo"
"$tapora" glossary open "$work/g.glo"
glossary=$("$tapora" glossary list)

"$tapora" slides set 0 a 'x&#10;b evil'
"$tapora" slides export 0 "$work/s.kbd"
"$tapora" slides import 0 "$work/s.kbd"
slide=$("$tapora" slides list 0 | grep '^b' || true)

status=0
if [ "$(printf '%s\n' "$glossary" | wc -l)" -ne 1 ]; then
  echo "glossary: one entry became several after a save and an open:"; printf '%s\n' "$glossary"; status=1
fi
if [ "$slide" != "$(printf 'b\tb')" ]; then
  echo "slides: letter b was changed by a's text after a save and an open: $slide"; status=1
fi
exit $status
