#!/bin/sh
# Writes the text fixtures: the same lines in every encoding the reader detects, made with
# iconv from the UTF-8 source below, each behind its byte-order mark (one UTF-8 file without).
set -e
cd "$(dirname "$0")"
printf 'alpha\nzażółć gęślą jaźń\n日本語 €\n\360\237\230\200 and \360\235\204\236\n\nlast' > text-utf8-nomark.txt
mark() { printf "$1"; iconv -f UTF-8 -t "$2" text-utf8-nomark.txt; }
mark '\357\273\277' UTF-8 > text-utf8.txt
mark '\377\376' UTF-16LE > text-utf16le.txt
mark '\376\377' UTF-16BE > text-utf16be.txt
mark '\377\376\000\000' UTF-32LE > text-utf32le.txt
mark '\000\000\376\377' UTF-32BE > text-utf32be.txt
printf 'a\r\nb\r\n' | { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE; } > crlf-utf16le.txt
