# The Win32 window, tessevar.exe, worked under Wine as a user would: its
# state at start against the form's description, runs clicked through it
# (their frame files byte for byte the Linux converter's), the failure
# display, the system's open dialog, Reset, a picker and a close request in
# the middle of a run, and the resources of the file. The checks themselves
# are in the driver program (tests/ui/win32/window_driver.cc); screenshots of
# the window land in build-mingw/screenshots/.
#
# Sourced by windows-test.sh after the converter's checks: it uses that
# script's say, fail, winpath and same_files, its folders ($cross, $work,
# $gifs, $real) and the Linux outputs in $work/lin and $work/lin--no-clamp.
# TESSEVAR_WINDOW_BENCH_ROUNDS sets the rounds of the closing benchmark
# (default 3).

# --- a display for Wine's windows ---------------------------------------------
# Xvfb, and Wine's own desktop inside it: with no window manager about, Wine
# then draws the window frames itself, as Windows does. Wide enough for a
# dialog beside the centred window.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
waited=0
until [[ -s "$work/display" ]]; do
  ((waited++ < 100)) || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
# Wine's processes keep the display they started with; start them anew.
wineserver -k 2>/dev/null || true
wineserver -w
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1920x1080 /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w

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

# On a screen of 144 dots per inch the window scales its layout and font by
# 1.5 itself; the driver expects every rectangle scaled so.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w
folder="$(window_folder start-144dpi)"
drive start "the same at 144 dots per inch (screenshot $shots/start-144dpi.png)" \
  "$(winpath "$folder")" "$(winpath "$shots/start-144dpi.png")"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w

# The slots of the converter's comparison runs, by number.
window_args=("1=$(winpath "$gifs/walk.gif")" "2=$(winpath "$gifs/run.gif")" "3=$(winpath "$gifs/idle.gif")"
  "4=$(winpath "$gifs/short.gif")" "5=$(winpath "$gifs/die.gif")" "13=$(winpath "$gifs/walk.gif")")
[[ -f "$real/muybridge.gif" ]] && window_args+=("6=$(winpath "$real/muybridge.gif")")
for clamp in "" "--no-clamp"; do
  folder="$(window_folder "convert$clamp")"
  drive convert "run clicked through ${clamp:-with the clamp pass}" "$(winpath "$folder")" $clamp "${window_args[@]}"
  same_files "$work/lin$clamp" "$folder/Export" "window run ${clamp:-with the clamp pass}"
done

# A missing GIF in slot 3 after two good slots: the failure box, and what
# shows the failing slot kept after it.
folder="$(window_folder missing)"
drive missing "failure box for a missing GIF; slot 3 yellow, 1 and 2 lime, Convert back (screenshot $shots/failure-box.png)" \
  "$(winpath "$folder")" "$(winpath "$gifs/run.gif")" "$(winpath "$gifs/missing.gif")" "$(winpath "$shots/failure-box.png")"

# The system's open dialog, typed into and confirmed, proposed, cancelled.
folder="$(window_folder picker)"
drive picker "open dialog: typed path taken, proposed next time, cancel keeps the field" \
  "$(winpath "$folder")" "$(winpath "$gifs/walk.gif")" "$(winpath "$gifs/idle.gif")"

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

package="$cross/Tessevar-1.3.0-win64.zip"
[[ -f "$package" ]] || fail "no $package"
[[ "$(cmake -E tar tf "$package" | LC_ALL=C sort | tr '\n' ' ')" == "README.txt tessevar-convert.exe tessevar.exe " ]] ||
  fail "$package does not hold the two programs and the text"
say "$(basename "$package"): tessevar.exe, tessevar-convert.exe, README.txt"

# --- the benchmark: the window's run against the headless one ------------------
say "benchmark, the window against the headless run:"
wine "$cross/bin/window_vs_convert_bench.exe" "${TESSEVAR_WINDOW_BENCH_ROUNDS:-3}" | sed 's/\r$//; s/^/    /'

# --- done: Wine's processes go with the display -------------------------------
wineserver -k 2>/dev/null || true
wineserver -w
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
unset DISPLAY

# A start-up failure: with no display no window can be made. The program
# says so on standard error (its box cannot show) and ends with 1.
status=0
wine "$cross/bin/tessevar.exe" >/dev/null 2>"$work/startup-error" || status=$?
wineserver -k 2>/dev/null || true
wineserver -w
[[ $status -eq 1 ]] || fail "start-up without a display: exit status $status, not 1"
grep -q '^Exception .* in module tessevar\.exe\.' "$work/startup-error" ||
  fail "start-up without a display: $(cat "$work/startup-error")"
say "window: start-up without a display ends with 1: $(head -n 1 "$work/startup-error")"
