# What tessevar-convert --help lists, for the checks of the manual page and
# the completion: sourced, not run.

# help_options CONVERT: every option of --help, one a line (-h, --help, -o,
# --export, ...).
help_options() {
  "$1" --help | sed -n '/^Options:/,$p' | sed -nE 's/^ +(-[^ ]+).*/\1/p' | tr ',' '\n'
}

# help_slot_names CONVERT: the action names of the slots, in slot order.
help_slot_names() {
  "$1" --help | sed -nE "s/.*action's name \(([a-z0-9 ]+)\).*/\1/p" | tr ' ' '\n'
}
