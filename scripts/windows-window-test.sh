#!/usr/bin/env bash
# The Win32 window, tessevar.exe, worked under Wine as a user would: its
# state at start against the form's description, runs clicked through it
# (their frame files byte for byte the Linux converter's), the failure
# display, the system's open dialog (paths of 300 characters typed into it
# too), Reset, a picker and a close request in the middle of a run, the
# preview pane's pixels after its repaints, the resources of the file and
# the package, and a start without a display. The checks themselves are in
# the driver program (tests/ui/win32/window_driver.cc); screenshots of the
# window land in build-mingw/screenshots/.
#
# Runs on its own or from windows-test.sh: it installs what it needs (or
# skips, except under CI=true), builds what is missing and starts a virtual
# display of its own.
#
# Environment: TESSEVAR_BUILD_DIR (Linux build, default build/: its
# tessevar-convert and make_sample_gifs), TESSEVAR_WINDOWS_BUILD_DIR (default
# build-mingw/), TESSEVAR_TESTDATA_DIR (default ../shared/testdata beside the
# project), TESSEVAR_WINDOW_BENCH_ROUNDS (rounds of the closing benchmark,
# default 4), CI.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_script_name=windows-window-test
. "$here/lib/wine.sh"

prepare_wine
build_both

work="$(mktemp -d)"
cleanup() {
  stop_virtual_display
  wine_restart
  rm -rf "$work"
}
trap cleanup EXIT

lin_exe="$native/bin/tessevar-convert"
gifs="$work/gifs"
"$native/bin/make_sample_gifs" "$gifs"
real="$testdata/gif-real"

# --- a display for Wine's windows ---------------------------------------------
start_virtual_display "$work"

driver="$cross/bin/window_driver.exe"
shots="$cross/screenshots"
mkdir -p "$shots"
# Every scenario starts its own copy of tessevar.exe, alone in a folder, so
# its Export folder begins empty and no DLL lies beside it.
window_folder() {
  local folder="$work/window-$1"
  mkdir -p "$folder"
  cp "$cross/bin/tessevar.exe" "$folder/"
  printf '%s' "$folder"
}
drive() { # $1 scenario, $2 what, the rest its arguments
  local scenario="$1" what="$2"
  shift 2
  wine "$driver" "$scenario" "$@" || fail "window: $what"
  say "window: $what"
}

folder="$(window_folder start)"
drive start "state at start, tab order, close (screenshot $shots/start.png)" \
  "$(winpath "$folder")" "$(winpath "$shots/start.png")"
# The face the window's font gets must be Tahoma; whether each caption fits
# its control in it is printed, as figures.
say "window: the font's face, and the captions that do not fit their controls:"
wine "$driver" fonts - | sed 's/\r$//; s/^/    /' || fail "window: the font's face"

# On a screen of 144 dots per inch the window scales its layout and font by
# 1.5 itself; the driver expects every rectangle scaled so.
wine_set_dpi 144
folder="$(window_folder start-144dpi)"
drive start "the same at 144 dots per inch (screenshot $shots/start-144dpi.png)" \
  "$(winpath "$folder")" "$(winpath "$shots/start-144dpi.png")"
wine "$driver" fonts - | sed 's/\r$//; s/^/    /' || fail "window: the font's face at 144 dots per inch"
wine_set_dpi 96

# Runs over six or seven slots, by number, each against the Linux
# converter's files from the same GIFs.
lin_args=("1=$gifs/walk.gif" "2=$gifs/run.gif" "3=$gifs/idle.gif" "4=$gifs/turns.gif" "5=$gifs/die.gif"
  "13=$gifs/walk.gif")
[[ -f "$real/muybridge.gif" ]] && lin_args+=("6=$real/muybridge.gif")
window_args=()
for argument in "${lin_args[@]}"; do window_args+=("${argument%%=*}=$(winpath "${argument#*=}")"); done
# The run with the clamp pass is started by Enter on the focused Convert,
# the other by a click.
for clamp in "" "--no-clamp"; do
  "$lin_exe" -q $clamp -o "$work/lin$clamp" "${lin_args[@]}" >/dev/null
  folder="$(window_folder "convert$clamp")"
  how="--enter" what="run started by Enter on Convert"
  [[ -n "$clamp" ]] && how="" what="run clicked through"
  drive convert "$what ${clamp:-with the clamp pass}" "$(winpath "$folder")" $clamp $how "${window_args[@]}"
  same_files "$work/lin$clamp" "$folder/Export" "window run ${clamp:-with the clamp pass}"
done

# A missing GIF in slot 3 after two good slots: the failure box, the marks
# it leaves once closed (only slot 3 yellow, the preview gray), then a pick
# and Reset, which change no colour.
folder="$(window_folder missing)"
drive missing "failure box for a missing GIF, then only slot 3 yellow; a pick and Reset after it (screenshots $shots/failure-box.png, -after, -pick, -reset)" \
  "$(winpath "$folder")" "$(winpath "$gifs/run.gif")" "$(winpath "$gifs/missing.gif")" "$(winpath "$shots/failure")"

# The run as one transaction over an older export: a missing GIF, a frame
# file and liste.txt held open by a second process and a converter holding
# the folder's lock each leave every file of Export as it was; the window
# killed at random moments of a run, then tessevar-convert.exe and a window
# run into the same folder: never a torn file or a list beside another
# run's frames. Then Export as a file.
folder="$(window_folder transaction)"
drive transaction "runs as one transaction: failures leave Export as it was, the converter's lock, kills settled by the next run" \
  "$(winpath "$folder")" "$(winpath "$gifs/walk.gif")" "$(winpath "$gifs/run.gif")" "$(winpath "$gifs/missing.gif")" \
  "$(winpath "$cross/bin/tessevar-convert.exe")"
folder="$(window_folder export-file)"
drive export-file "a file named Export: \"Cannot create file\" for the first frame file, the file kept" \
  "$(winpath "$folder")" "$(winpath "$gifs/run.gif")"

# The system's open dialog, typed into and confirmed, proposed, cancelled.
folder="$(window_folder picker)"
drive picker "open dialog: typed path taken, proposed next time, cancel keeps the field" \
  "$(winpath "$folder")" "$(winpath "$gifs/walk.gif")" "$(winpath "$gifs/idle.gif")"

# Paths too long for the dialog's own buffers (MAX_PATH, 260 characters)
# typed into it reach the field whole; then a run from a GIF whose path is
# 300 characters long, against the Linux converter's files.
long_folder="$work/long"
while ((288 - ${#long_folder} > 40)); do long_folder+="/folder-of-an-artists-project"; done
long_folder+="/$(printf '%*s' $((288 - ${#long_folder})) '' | tr ' ' p)"
mkdir -p "$long_folder"
cp "$gifs/walk.gif" "$long_folder/walk.gif"
long_gif="$(winpath "$long_folder/walk.gif")"
((${#long_gif} == 300)) || fail "the long GIF's path has ${#long_gif} characters, not 300"
folder="$(window_folder long)"
drive long "open dialog: paths of 259, 260, 261 and 300 characters typed, whole in the fields; a run from the 300" \
  "$(winpath "$folder")" "$long_gif"
"$lin_exe" -q -o "$work/lin-long" "1=$long_folder/walk.gif" >/dev/null
same_files "$work/lin-long" "$folder/Export" "window run from a GIF path of 300 characters"

# In the middle of a run: a picker (the run waits for its dialog; the path
# chosen counts for slot 13), Reset (the slots not yet reached are skipped),
# and a close request (the run finishes, then the program ends with 0).
folder="$(window_folder during)"
drive during "picker during a run, colours and preview then (screenshot $shots/during-run.png)" \
  "$(winpath "$folder")" "$(winpath "$work/still.gif")" "$(winpath "$gifs/die.gif")" "$(winpath "$gifs/run.gif")" \
  "$(winpath "$shots/during-run.png")"
"$lin_exe" -q -o "$work/lin-during" "2=$work/still.gif" "5=$gifs/die.gif" "13=$gifs/run.gif" >/dev/null
same_files "$work/lin-during" "$folder/Export" "window run with a picker in the middle"

folder="$(window_folder reset)"
drive reset "Reset during slot 1 of 3" "$(winpath "$folder")" "$(winpath "$gifs/walk.gif")"
"$lin_exe" -q -o "$work/lin-reset" "1=$gifs/walk.gif" >/dev/null
same_files "$work/lin-reset" "$folder/Export" "window run with Reset in the middle"

folder="$(window_folder close)"
drive close "a click on the disabled Convert and a close request during a run: the run finishes, exit code 0" "$(winpath "$folder")" "$(winpath "$gifs/walk.gif")"
close_args=()
for slot in $(seq 1 13); do close_args+=("$slot=$gifs/walk.gif"); done
"$lin_exe" -q -o "$work/lin-close" "${close_args[@]}" >/dev/null
same_files "$work/lin-close" "$folder/Export" "window run closed in the middle"

# The preview pane repaints only what changes marked: after every repaint
# each of its pixels is the raster's or the background's.
wine "$cross/bin/preview_pane_test.exe" --gtest_brief=1 || fail "the preview pane's pixels after its repaints"
say "preview pane: every pixel the raster's or the background's after each repaint"

# tessevar-convert.exe's letters in a console window, which needs the display.
wine "$cross/bin/console_letters_test.exe" --gtest_brief=1 || fail "Czech letters in a console window"
say "tessevar-convert.exe: a Czech path reads back from the console at code pages 437, 852 and 65001, UTF-8 in a file"

# --- the file ---------------------------------------------------------------------
drive resources "version record, one 64 x 64 24-bit icon, manifest" "$(winpath "$cross/bin/tessevar.exe")"
imports="$(x86_64-w64-mingw32-objdump -p "$cross/bin/tessevar.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)"
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | ole32.dll | shell32.dll | \
      advapi32.dll | msvcrt.dll | api-ms-win-*) ;;
    *) fail "tessevar.exe needs $dll beside it" ;;
  esac
done
say "tessevar.exe imports only the system's DLLs: $(echo $imports)"

# The version project(VERSION) gives, as the package's name carries it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cross/CMakeCache.txt")"
package="$cross/Tessevar-$version-win64.zip"
[[ -f "$package" ]] || fail "no $package"
[[ "$(cmake -E tar tf "$package" | LC_ALL=C sort | tr '\n' ' ')" == "README.txt tessevar-convert.exe tessevar.exe " ]] ||
  fail "$package does not hold the two programs and the text"
say "$(basename "$package"): tessevar.exe, tessevar-convert.exe, README.txt"
# The programs as the user gets them: stripped, and the same programs.
unpacked="$work/package"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$package")
for program in tessevar.exe tessevar-convert.exe; do
  ! x86_64-w64-mingw32-objdump -h "$unpacked/$program" | grep -q '\.debug' || fail "the package's $program has debug sections"
  say "the package's $program: $(stat -c %s "$unpacked/$program") bytes, stripped (built: $(stat -c %s "$cross/bin/$program"))"
done
drive resources "the package's tessevar.exe: the same version record, icon and manifest" "$(winpath "$unpacked/tessevar.exe")"
wine "$unpacked/tessevar-convert.exe" -q -o "$(winpath "$work/package-out")" "${window_args[@]}" >/dev/null
same_files "$work/lin" "$work/package-out" "the package's tessevar-convert.exe"

# --- the benchmark: the window's run against the headless one ------------------
say "benchmark, the window against the headless run:"
wine "$cross/bin/window_vs_convert_bench.exe" "${TESSEVAR_WINDOW_BENCH_ROUNDS:-4}" | sed 's/\r$//; s/^/    /'

# --- done: Wine's processes go with the display -------------------------------
stop_virtual_display

# A start-up failure: with no display no window can be made. The program
# says so on standard error (its box cannot show), in the report the Linux
# window writes too, and ends with 1.
status=0
wine "$cross/bin/tessevar.exe" >/dev/null 2>"$work/startup-error" || status=$?
wine_restart
[[ $status -eq 1 ]] || fail "start-up without a display: exit status $status, not 1"
mapfile -t report < <(tr -d '\r' <"$work/startup-error")
[[ "${report[0]:-}" == "Application Error" && "${report[1]:-}" == "Exception "*" in module tessevar.exe." ]] ||
  fail "start-up without a display: $(cat "$work/startup-error")"
say "window: start-up without a display ends with 1: ${report[1]} ${report[2]:-}"
