#!/usr/bin/env bash
# A short form with a character that the ANSI code page cannot hold (here
# U+0151, typed or opened from "&#337;") is saved with the code page's default
# character "?", which no short form may hold: the next open drops the entry
# without a word. Exits 1 while that happens.
#   fuzz/reproducers/short-form-outside-code-page.sh [BUILD]   (BUILD: build-test by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tapora=${1:-$top/build-test}/cli/tapora
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TAPORA_DEVICE=$work/device TAPORA_DOCUMENTS=$work/documents
mkdir -p "$TAPORA_DOCUMENTS"

printf '[Glossary TaporaGlossary]\n\n[Phrases]\n\n&#337;\tlost\nkept\tkept\n\n[end]\n' > "$work/in.glo"
"$tapora" glossary open "$work/in.glo"
before=$("$tapora" glossary count)
"$tapora" glossary export "$work/saved.glo"
"$tapora" glossary open "$work/saved.glo"
after=$("$tapora" glossary count)
if [ "$before" != "$after" ]; then
  echo "a save and an open lost entries: $before before, $after after"
  exit 1
fi
