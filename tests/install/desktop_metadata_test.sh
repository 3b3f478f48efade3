#!/usr/bin/env bash
# desktop_metadata_test.sh DESKTOP METAINFO ICON64 ICON48 SHRINK_SCRIPT:
# the desktop entry passes desktop-file-validate and the AppStream metadata
# appstreamcli validate --no-net, each with broken copies that must fail; the
# 48 x 48 icon is what the script makes of the 64 x 64 one.
set -uo pipefail
desktop=$1
metainfo=$2
icon64=$3
icon48=$4
shrink=$5
failed=0
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream python3:python3; do
  command -v "${tool%%:*}" >/dev/null || { echo "${tool%%:*} is missing (Debian package ${tool#*:})"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# valid_entry FILE / valid_metainfo FILE: the validator's word, quiet when
# all is well.
valid_entry() {
  local output
  output=$(desktop-file-validate "$1" 2>&1) && [[ -z $output ]] || { echo "$1: $output"; return 1; }
}
valid_metainfo() {
  local output
  output=$(appstreamcli validate --no-net "$1" 2>&1) || { echo "$1: $output"; return 1; }
}

valid_entry "$desktop" || failed=1
valid_metainfo "$metainfo" || failed=1
# The metadata names the entry it launches.
grep -qF "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  { echo "$metainfo does not launch $(basename "$desktop")"; failed=1; }

# Broken copies: an entry without its Type, one in an unknown category; the
# metadata without its summary, and with a metadata licence that lets no
# software centre copy it.
mkdir -p "$work/entry" "$work/metainfo"
grep -v '^Type=' "$desktop" >"$work/entry/tessevar.desktop"
sed 's/^Categories=.*/Categories=NoSuchCategory;/' "$desktop" >"$work/entry/category.desktop"
grep -v '<summary>' "$metainfo" >"$work/metainfo/summary.metainfo.xml"
sed 's|<metadata_license>[^<]*|<metadata_license>Proprietary|' "$metainfo" >"$work/metainfo/licence.metainfo.xml"
for copy in "$work"/entry/*.desktop; do
  valid_entry "$copy" >/dev/null && { echo "desktop-file-validate took the broken $(basename "$copy")"; failed=1; }
done
for copy in "$work"/metainfo/*.xml; do
  cmp -s "$copy" "$metainfo" && { echo "$(basename "$copy") is no different"; failed=1; }
  valid_metainfo "$copy" >/dev/null && { echo "appstreamcli took the broken $(basename "$copy")"; failed=1; }
done

# The 48 x 48 icon is the 64 x 64 one scaled down, not drawn apart.
python3 "$shrink" "$icon64" 48 "$work/48.png" || failed=1
cmp -s "$work/48.png" "$icon48" || { echo "$icon48 is not what $(basename "$shrink") makes of $icon64"; failed=1; }
((failed == 0)) && echo "desktop entry and AppStream metadata valid, broken copies refused, 48 px icon up to date"
exit $failed
