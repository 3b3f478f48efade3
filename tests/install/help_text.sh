# What tessevar-convert --help lists, for the checks of the manual page and
# the completion: sourced, not run.

# help_options CONVERT: every option of --help, one a line (-h, --help, -o,
# --export, ...): the names that begin a line of the Options section.
help_options() {
  "$1" --help | sed -n '/^Options:/,/^$/p' | sed -nE 's/^  (-[^ ,]+)(, (-[^ ]+))?.*/\1\n\3/p' | sed -e 's/\[.*//' -e '/^$/d'
}

# help_slot_names CONVERT: the action names of the slots, in slot order,
# from the Slots table ("   1 walk       2 run ...").
help_slot_names() {
  "$1" --help | sed -n '/^Slots:/,/^$/p' | grep -oE '[0-9]+ [a-z0-9]+' | sort -n | cut -d' ' -f2
}
