#!/usr/bin/env bash
# install-menu-entry.sh [--remove]
# Puts Tessevar into your own applications menu: writes the desktop entry
# tessevar.desktop into ~/.local/share/applications (or $XDG_DATA_HOME/
# applications), pointing at the tessevar and the icon beside this script.
# Run it again after moving the folder. --remove takes the entry out again.
# It replaces or removes only an entry that it wrote itself.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$apps/tessevar.desktop"
# The key that tells an entry of this script from anybody else's.
mark="X-Tessevar-Menu-Entry=install-menu-entry.sh"

say() { printf 'install-menu-entry.sh: %s\n' "$*"; }
fail() { say "$*" >&2; exit 1; }

ours() { grep -qxF "$mark" "$1" 2>/dev/null; }

if [[ ${1:-} == --remove ]]; then
  if [[ ! -e $entry && ! -L $entry ]]; then
    say "no menu entry at $entry"
    exit 0
  fi
  ours "$entry" || fail "$entry was not written by this script; it is left as it is"
  rm -f -- "$entry"
  say "removed $entry"
  exit 0
fi
[[ $# -eq 0 ]] || fail "usage: install-menu-entry.sh [--remove]"

# The folder's path goes into the entry's Exec, TryExec and Icon: a desktop
# entry is UTF-8 text of one line a key, so a path that is not, or that
# holds a control character, cannot be written there safely.
iconv -f UTF-8 -t UTF-8 <<<"$here" >/dev/null 2>&1 || fail "the folder's path is not UTF-8: $here"
[[ $here != *[[:cntrl:]]* ]] || fail "the folder's path holds a control character"
for file in tessevar tessevar.desktop tessevar.png; do
  [[ -f $here/$file ]] || fail "$here/$file is missing"
done

# A value of the entry: "\" is written "\\".
escape_value() { local s=${1//\\/\\\\}; printf '%s' "$s"; }
# Exec's program: in double quotes, with ", `, $ and \ escaped inside them,
# "%" doubled (it starts a field code), then escaped as any value is.
exec_argument() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//\`/\\\`}
  s=${s//\$/\\\$}
  s=${s//%/%%}
  escape_value "\"$s\""
}

# Decided before anything changes: a tessevar.desktop there that this script
# did not write (from a system install, or the user's own) is kept.
if [[ -e $entry || -L $entry ]] && ! ours "$entry"; then
  fail "$entry exists and was not written by this script; it is left as it is (remove it first to use this one)"
fi

mkdir -p -- "$apps"
new="$(mktemp "$apps/.tessevar.desktop.XXXXXX")"
trap 'rm -f -- "$new"' EXIT
{
  grep -vE '^(Exec|TryExec|Icon)=' "$here/tessevar.desktop"
  printf 'Exec=%s\n' "$(exec_argument "$here/tessevar")"
  printf 'TryExec=%s\n' "$(escape_value "$here/tessevar")"
  printf 'Icon=%s\n' "$(escape_value "$here/tessevar.png")"
  printf '%s\n' "$mark"
} >"$new"
chmod 644 -- "$new"
# Renamed into place: the entry is whole or not there, and a link at its
# name is replaced rather than written through.
mv -f -T -- "$new" "$entry"
trap - EXIT
say "wrote $entry"
