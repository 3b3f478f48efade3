#!/usr/bin/env bash
# package_test.sh BUILD_DIR CONVERT MAKE_SAMPLE_GIFS: makes the portable
# Linux package with CPack, unpacks it into a fresh folder and checks its
# files; its converter, run without -o, writes into Export beside itself the
# same files as the build's converter; its window starts; its menu script
# writes a valid entry and keeps an entry of anybody else's.
set -uo pipefail
build=$1
convert=$2
make_gifs=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="Tessevar-$version-linux-$(uname -m)"
cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
package="$work/cpack/$name.tar.gz"
[[ -f $package ]] || fail "no $name.tar.gz: $(ls "$work/cpack")"

# Its files, every one in the one folder of the package's name.
expected="$name/README.txt
$name/bash-completion/tessevar-convert
$name/install-menu-entry.sh
$name/man/man1/tessevar-convert.1
$name/man/man1/tessevar.1
$name/tessevar
$name/tessevar-convert
$name/tessevar.desktop
$name/tessevar.png"
listed=$(tar tzf "$package" | grep -v '/$' | LC_ALL=C sort)
[[ $listed == "$expected" ]] || fail "the package holds:
$listed"
echo "$name.tar.gz holds: $(tar tzf "$package" | grep -v '/$' | sed "s|^$name/||" | tr '\n' ' ')"

# Unpacked into a folder of the user's own, with a blank in its name.
mkdir "$work/my tools"
tar xzf "$package" -C "$work/my tools" || fail "cannot unpack $package"
folder="$work/my tools/$name"
for program in tessevar tessevar-convert install-menu-entry.sh; do
  [[ -x $folder/$program ]] || fail "$program is not executable"
done
# Stripped: no symbol table left (binutils' readelf, which the compiler brings).
for program in tessevar tessevar-convert; do
  ! readelf -S "$folder/$program" | grep -q '\.symtab' || fail "$program is not stripped"
done
grep -q "libqt6widgets6" "$folder/README.txt" || fail "README.txt does not name the Qt 6 runtime package"

# The package's converter without -o writes into Export beside itself; the
# build's, told where, writes the same bytes.
"$make_gifs" "$work/gifs" >/dev/null || fail "make_sample_gifs failed"
slots=(walk="$work/gifs/walk.gif" run="$work/gifs/run.gif" idle="$work/gifs/idle.gif" die1="$work/gifs/die.gif")
(cd "$work" && "$folder/tessevar-convert" -q "${slots[@]}" >/dev/null 2>&1) || fail "the package's converter failed"
"$convert" -q -o "$work/build-export" "${slots[@]}" >/dev/null 2>&1 || fail "the build's converter failed"
[[ -f "$folder/Export/liste.txt" ]] || fail "no Export/liste.txt beside the package's converter"
diff -r "$work/build-export" "$folder/Export" >/dev/null ||
  fail "the package's converter wrote other files: $(diff -rq "$work/build-export" "$folder/Export" | head -5)"
echo "its converter wrote the build's $(ls "$folder/Export" | wc -l) files into Export beside it"
"$folder/tessevar-convert" --version | grep -qx "tessevar-convert $version" || fail "the package's --version"

# The window starts from the package (its libraries and Qt's platform found):
# still running after two seconds on the offscreen platform.
QT_QPA_PLATFORM=offscreen "$folder/tessevar" >"$work/window.log" 2>&1 &
window=$!
sleep 2
kill -0 "$window" 2>/dev/null || fail "the package's window ended at once: $(cat "$work/window.log")"
kill "$window"
wait "$window" 2>/dev/null

# The menu entry, in a home of its own.
export HOME="$work/home" XDG_DATA_HOME=
entry="$HOME/.local/share/applications/tessevar.desktop"
mkdir -p "$HOME"
"$folder/install-menu-entry.sh" >/dev/null || fail "install-menu-entry.sh failed"
[[ -f $entry ]] || fail "no $entry"
output=$(desktop-file-validate "$entry" 2>&1) && [[ -z $output ]] || fail "the written entry: $output"
grep -qxF "Exec=\"$folder/tessevar\"" "$entry" || fail "the entry's Exec: $(grep ^Exec= "$entry")"
grep -qxF "Icon=$folder/tessevar.png" "$entry" || fail "the entry's Icon: $(grep ^Icon= "$entry")"
"$folder/install-menu-entry.sh" >/dev/null || fail "a second install-menu-entry.sh failed"
[[ -z $(find "$HOME/.local/share/applications" -name '.tessevar*') ]] || fail "a temporary file was left"

# A folder whose name holds what Exec and desktop entries give a meaning
# to: the entry still names exactly this program.
odd="$work/it's \"odd\" \$HOME \`x\` 100% a\\b"
mkdir -p "$odd"
cp -a "$folder" "$odd/"
"$odd/$name/install-menu-entry.sh" >/dev/null || fail "install-menu-entry.sh from an odd folder failed"
output=$(desktop-file-validate "$entry" 2>&1) && [[ -z $output ]] || fail "the entry of the odd folder: $output"
exec_line=$(grep '^Exec=' "$entry")
# The path in double quotes with ", `, $ and \ escaped by a backslash, "%"
# doubled, then every backslash doubled as in any value.
want='Exec="'"$work"'/it'"'"'s \\"odd\\" \\$HOME \\`x\\` 100%% a\\\\b/'"$name"'/tessevar"'
[[ $exec_line == "$want" ]] || fail "the odd folder's Exec: $exec_line, expected $want"

# The user's own entry of that name is kept, and so is what a link there
# points at; --remove takes out only an entry of the script's.
"$folder/install-menu-entry.sh" --remove >/dev/null || fail "--remove failed"
[[ ! -e $entry ]] || fail "--remove left $entry"
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n' >"$work/mine.desktop"
cp "$work/mine.desktop" "$entry"
"$folder/install-menu-entry.sh" >/dev/null 2>&1 && fail "install-menu-entry.sh replaced the user's entry"
"$folder/install-menu-entry.sh" --remove >/dev/null 2>&1 && fail "--remove removed the user's entry"
cmp -s "$entry" "$work/mine.desktop" || fail "the user's entry changed"
rm "$entry"
ln -s "$work/mine.desktop" "$entry"
"$folder/install-menu-entry.sh" >/dev/null 2>&1 && fail "install-menu-entry.sh replaced a link to the user's entry"
cmp -s "$work/mine.desktop" <(printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n') ||
  fail "the file behind the link changed"
echo "its window starts; its menu entry is valid, also from an odd folder, and the user's entry is kept"
