#!/usr/bin/env bash
# man_pages_test.sh CONVERT PAGES: the built manual pages in PAGES
# (tessevar-convert.1, tessevar.1) render without a warning, carry their
# sections, and tessevar-convert's page has every option of --help and
# every slot. Each check is also run on a broken copy, which it must fail.
set -uo pipefail
convert=$1
pages=$2
. "$(dirname "${BASH_SOURCE[0]}")/help_text.sh"
export LC_ALL=C.UTF-8 MANWIDTH=200
command -v man >/dev/null || { echo "man is missing (Debian package man-db)"; exit 1; }

# render PAGE: the page as plain text, without hyphenation or justification,
# so that every option stays one word.
render() { man --nh --nj -l "$1" 2>/dev/null; }

# section TEXT NAME: the lines of section NAME (up to the next heading).
section() { awk -v name="$2" '/^[A-Z]/ { inside = ($0 == name); next } inside' <<<"$1"; }

# renders_cleanly PAGE: man's own warnings (groff -ww) are the failure, on
# a terminal of 80 columns.
renders_cleanly() {
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
  [[ -z $warnings ]] || { echo "$1: man --warnings: $warnings"; return 1; }
}

has_sections() {
  local page=$1 text name failed=0
  shift
  text=$(render "$page")
  for name in "$@"; do
    grep -qx "$name" <<<"$text" || { echo "$page: no section $name"; failed=1; }
  done
  return $failed
}

# documents_help PAGE: every option of --help is a tag of OPTIONS, every
# slot a row of SLOTS with its number.
documents_help() {
  local page=$1 text options slots option name number=0 failed=0
  text=$(render "$page")
  options=$(section "$text" OPTIONS | grep -E '^ {7}-')
  slots=$(section "$text" SLOTS)
  mapfile -t listed < <(help_options "$convert")
  ((${#listed[@]} >= 10)) || { echo "only ${#listed[@]} options read from --help"; return 1; }
  for option in "${listed[@]}"; do
    grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$options" || { echo "$page: option $option of --help is missing"; failed=1; }
  done
  while read -r name; do
    number=$((number + 1))
    grep -qE "^ +$number +$name +" <<<"$slots" || { echo "$page: slot $number ($name) is missing"; failed=1; }
  done < <(help_slot_names "$convert")
  ((number == 13)) || { echo "$number slots read from --help"; failed=1; }
  return $failed
}

convert_page=$pages/tessevar-convert.1
window_page=$pages/tessevar.1
failed=0
check() { "$@" || failed=1; }
check renders_cleanly "$convert_page"
check renders_cleanly "$window_page"
check has_sections "$convert_page" NAME SYNOPSIS DESCRIPTION OPTIONS SLOTS WARNINGS "EXIT STATUS" ENVIRONMENT FILES \
  EXAMPLES "SEE ALSO"
check has_sections "$window_page" NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"
check documents_help "$convert_page"
((failed == 0)) && echo "both pages render without warnings; every option and slot of --help is on tessevar-convert(1)"

# The checks must fail on broken copies: an undefined macro, an option
# left out, a slot left out.
broken=$(mktemp -d)
trap 'rm -rf "$broken"' EXIT
sed '/^\.SH DESCRIPTION/a .XX undefined' "$convert_page" >"$broken/macro.1"
sed '/^\.SH OPTIONS/,/^\.SH SLOTS/s/^\.B \\-\\-clean$/.B \\-\\-cleanup/' "$convert_page" >"$broken/option.1"
sed '/^12\tliedown/d' "$convert_page" >"$broken/slot.1"
for copy in macro option slot; do
  cmp -s "$convert_page" "$broken/$copy.1" && { echo "the broken copy $copy.1 is no different"; failed=1; }
done
renders_cleanly "$broken/macro.1" >/dev/null && { echo "an undefined macro went unnoticed"; failed=1; }
documents_help "$broken/option.1" >/dev/null && { echo "a missing option went unnoticed"; failed=1; }
documents_help "$broken/slot.1" >/dev/null && { echo "a missing slot went unnoticed"; failed=1; }
exit $failed
