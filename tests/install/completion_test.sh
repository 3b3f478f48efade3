#!/usr/bin/env bash
# completion_test.sh CONVERT COMPLETION: runs the completion function of
# tessevar-convert in bash on a table of command lines and checks what it
# offers; then the same on a broken copy, which must fail.
set -uo pipefail
convert=$1
completion=$2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/help_text.sh"
framework=/usr/share/bash-completion/bash_completion
[[ -r $framework ]] || { echo "bash-completion is missing (Debian package bash-completion)"; exit 1; }

# check_completion FILE: in a fresh bash, the table below against FILE;
# prints each difference, exits 1 when there is one.
if [[ ${3:-} == --check ]]; then
  # bash-completion is not written for unset variables to be errors.
  set +u
  . "$framework"
  . "$completion"
  # Outside readline compopt has nothing to set: note what was asked.
  compopt() { compopt_options+=" $*"; }

  # complete LINE: the candidates for LINE with the cursor at its end, one a
  # line and sorted. The words are split as readline splits them: at blanks,
  # and "=" a word of its own.
  complete() {
    local line=$1 token
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=()
    read -ra tokens <<<"$line"
    for token in "${tokens[@]}"; do
      while [[ $token == *=* ]]; do
        [[ -n ${token%%=*} ]] && COMP_WORDS+=("${token%%=*}")
        COMP_WORDS+=("=")
        token=${token#*=}
      done
      [[ -n $token ]] && COMP_WORDS+=("$token")
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    compopt_options=
    _tessevar_convert tessevar-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
  }

  failed=0
  expect() {
    local line=$1 expected=$2 got
    got=$(complete "$line" | tr '\n' ' ')
    got=${got% }
    [[ $got == "$expected" ]] || { echo "\"$line\": offered \"$got\", expected \"$expected\""; failed=1; }
  }

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  mkdir -p folder/inner
  touch walk.gif Run.GIF notes.txt sheet.html folder/inner.gif folder/page.html

  all_options=$(help_options "$convert" | LC_ALL=C sort | tr '\n' ' ')
  all_slots=$(help_slot_names "$convert" | sed 's/$/=/' | LC_ALL=C sort | tr '\n' ' ')
  [[ -n $all_options && -n $all_slots ]] || { echo "nothing read from --help"; exit 1; }
  expect "tessevar-convert -" "${all_options% }"
  expect "tessevar-convert " "${all_slots% }"
  expect "tessevar-convert --sh" "--sheet"
  expect "tessevar-convert --no" "--no-clamp"
  expect "tessevar-convert ge" "gethit="
  complete "tessevar-convert ge" >/dev/null
  [[ $compopt_options == *"-o nospace"* ]] || { echo "\"ge\": a space would follow \"gethit=\""; failed=1; }
  expect "tessevar-convert Wa" "walk="
  expect "tessevar-convert die" "die1= die2="
  expect "tessevar-convert 1" "10= 11= 12= 13= 1="
  expect "tessevar-convert x" ""
  # After "=", the GIFs in either letter case and the folders to go into.
  expect "tessevar-convert walk=" "Run.GIF folder walk.gif"
  expect "tessevar-convert -q walk=w" "walk.gif"
  expect "tessevar-convert walk=walk.gif 3=folder/" "folder/inner folder/inner.gif"
  # Folders after -o, HTML files after --sheet, either way of writing them.
  expect "tessevar-convert -o " "folder"
  expect "tessevar-convert --export " "folder"
  expect "tessevar-convert --export=" "folder"
  expect "tessevar-convert walk=walk.gif --sheet " "folder sheet.html"
  expect "tessevar-convert --sheet=folder/" "folder/inner folder/page.html"
  expect "tessevar-convert --version " ""
  expect "tessevar-convert --blocks " "even found"
  expect "tessevar-convert --blocks=f" "found"
  expect "tessevar-convert --steady=" "all group slot"
  expect "tessevar-convert --steady=s" "slot"
  exit $failed
fi

bash --norc --noprofile "${BASH_SOURCE[0]}" "$convert" "$completion" --check || exit 1
echo "the completion offers what --help lists and the right files"

# A copy that has lost a slot name must fail the same table.
broken=$(mktemp)
trap 'rm -f "$broken"' EXIT
sed 's/ liedown / /' "$completion" >"$broken"
cmp -s "$completion" "$broken" && { echo "the broken copy is no different"; exit 1; }
if bash --norc --noprofile "${BASH_SOURCE[0]}" "$convert" "$broken" --check >/dev/null; then
  echo "a completion without liedown went unnoticed"
  exit 1
fi
