#!/usr/bin/env bash
# Shows a VESTIBAR.DOC readably on a UTF-8 terminal: the bytes are converted from DOS code page 437,
# and every line of a paragraph (lines are separated by the byte 0x0B, a paragraph ends with
# CR LF) is shown on a line of its own.
# usage: scripts/show_document.sh FILE
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 FILE" >&2
  exit 2
fi
if [ ! -f "$1" ]; then
  echo "$0: $1: no such file" >&2
  exit 1
fi

# The separators are replaced byte by byte before the conversion, so that code page 437's
# pictures for control bytes never come into play.
tr '\013' '\n' <"$1" | tr -d '\r' | iconv -f CP437 -t UTF-8
