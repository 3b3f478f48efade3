#!/usr/bin/env bash
# The Windows build, checked on Linux: cross-builds the libraries, their tests,
# tessevar-convert.exe and the window tessevar.exe with MinGW-w64, runs the
# tests under Wine, and compares what tessevar-convert.exe writes with what
# the Linux build writes from the same GIFs, byte for byte. Also checks that a
# file held open by a second Windows process fails with the system's
# sharing-violation text and keeps its bytes, that a watching converter
# exports a save in place and one by rename and ends on the console's Ctrl+C,
# then works the window on a virtual display (windows-window-test.sh, which
# also runs on its own).
#
# It installs its own packages (they are not part of the normal build). When
# they cannot be installed it says why and skips, with exit status 0, except
# under CI=true, where that fails; every other failure is a failure.
#
# Environment: TESSEVAR_BUILD_DIR (Linux build, default build/),
# TESSEVAR_WINDOWS_BUILD_DIR (default build-mingw/), TESSEVAR_TESTDATA_DIR
# (default ../shared/testdata beside the project), CMAKE_BUILD_PARALLEL_LEVEL
# (jobs of the cross build), TESSEVAR_WINDOW_BENCH_ROUNDS (see
# windows-window-test.sh), CI.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_script_name=windows-test
. "$here/lib/wine.sh"
started=$SECONDS

# --- packages and builds ------------------------------------------------------
prepare_wine
say "$(wine --version), $(x86_64-w64-mingw32-g++-posix --version | head -n 1)"
build_both

# --- Wine -------------------------------------------------------------------
work="$(mktemp -d)"
cleanup() {
  exec 3>&- 2>/dev/null || true
  wine_restart
  rm -rf "$work"
}
trap cleanup EXIT
wine wineboot --init >/dev/null 2>&1 || true

say "test suite under Wine"
ctest --test-dir "$cross" --output-on-failure || fail "tests under Wine"
# Once more where the ANSI code page is UTF-8 (Wine takes 65001 for a locale
# without an ANSI code page): the frame list gets its byte-order mark.
(cd "$cross" && LC_ALL=hi_IN.UTF-8 wine bin/platform_test.exe --gtest_brief=1 \
  --gtest_filter='TStringList.*:AnsiCodePage.*') || fail "frame list tests on code page 65001"

# --- the same conversions on both systems -------------------------------------
lin_exe="$native/bin/tessevar-convert"
win_exe="$cross/bin/tessevar-convert.exe"

gifs="$work/gifs"
"$native/bin/make_sample_gifs" "$gifs"
real="$testdata/gif-real"
slot_args() { # $1: folder of the GIFs, $2: "unix" or "windows"
  local folder="$1" args=() name gif
  local -A slots=([walk]=walk [run]=run [idle]=idle [eat]=turns [alert]=die [die2]=walk)
  for name in "${!slots[@]}"; do
    gif="$folder/${slots[$name]}.gif"
    [[ "$2" == windows ]] && gif="$(winpath "$gif")"
    args+=("$name=$gif")
  done
  if [[ -f "$real/muybridge.gif" ]]; then
    gif="$real/muybridge.gif"
    [[ "$2" == windows ]] && gif="$(winpath "$gif")"
    args+=("attack1=$gif")
  fi
  printf '%s\n' "${args[@]}"
}
mapfile -t lin_args < <(slot_args "$gifs" unix)
mapfile -t win_args < <(slot_args "$gifs" windows)

# With the clamp pass and without, into a folder given on the command line.
for clamp in "" "--no-clamp"; do
  "$lin_exe" -q $clamp -o "$work/lin$clamp" "${lin_args[@]}" >/dev/null
  wine "$win_exe" -q $clamp -o "$(winpath "$work/win$clamp")" "${win_args[@]}" >/dev/null
  same_files "$work/lin$clamp" "$work/win$clamp" "conversion ${clamp:-with the clamp pass}"
done

# The default export folder is Export beside the program, whatever the
# working folder.
mkdir -p "$work/lin-bin" "$work/win-bin"
cp "$lin_exe" "$work/lin-bin/"
cp "$win_exe" "$work/win-bin/"
(cd / && "$work/lin-bin/tessevar-convert" -q "${lin_args[@]}" >/dev/null)
(cd / && wine "$work/win-bin/tessevar-convert.exe" -q "${win_args[@]}" >/dev/null)
same_files "$work/lin-bin/Export" "$work/win-bin/Export" "Export beside the program"

# Czech letters in the GIF path and in the export folder's name.
czech_gif="$work/Běh/chůze.gif"
mkdir -p "$(dirname "$czech_gif")"
cp "$gifs/run.gif" "$czech_gif"
"$lin_exe" -q -o "$work/lin-Výstup" "run=$czech_gif" >/dev/null
wine "$win_exe" -q -o "$(winpath "$work/win-Výstup")" "run=$(winpath "$czech_gif")" >/dev/null
same_files "$work/lin-Výstup" "$work/win-Výstup" "paths with Czech letters"

# GIFs named by their files: the shell expands the wildcard on Linux, the
# converter itself on Windows, whose console leaves it to the program.
mkdir -p "$work/by-name"
for name in walk run idle; do cp "$gifs/$name.gif" "$work/by-name/$(tr a-z A-Z <<<"${name:0:1}")${name:1}.gif"; done
"$lin_exe" -q -o "$work/lin-by-name" "$work/by-name"/*.gif >/dev/null
wine "$win_exe" -q -o "$(winpath "$work/win-by-name")" "$(winpath "$work/by-name")\\*.gif" >/dev/null
same_files "$work/lin-by-name" "$work/win-by-name" "GIFs named by their files (*.gif)"
wine "$win_exe" -q -o "$(winpath "$work/win-by-folder")" "$(winpath "$work/by-name")" >/dev/null
same_files "$work/lin-by-name" "$work/win-by-folder" "a folder of GIFs named by their files"
# "?" stands for one letter, and letter case does not count, as Windows
# compares names.
"$lin_exe" -q -o "$work/lin-by-mark" "$work/by-name/Walk.gif" "$work/by-name/Run.gif" >/dev/null
wine "$win_exe" -q -o "$(winpath "$work/win-by-mark")" "$(winpath "$work/by-name")\\?ALK.GIF" \
  "$(winpath "$work/by-name")\\R?n.gif" >/dev/null
same_files "$work/lin-by-mark" "$work/win-by-mark" "GIFs named by their files (?ALK.GIF and R?n.gif)"

# The messages of a failing GIF and of bad usage, as a Windows run gives them.
: >"$work/empty.gif"
# Its standard error alone; the run's own failure is what is looked at.
win_message() { { wine "$win_exe" -q -o "$(winpath "$work/win-messages")" "$@" 2>&1 >/dev/null || true; } | tr -d '\r'; }
message="$(win_message "walk=$(winpath "$work/empty.gif")")"
[[ "$message" == *"Invalid GIF signature: \"$(winpath "$work/empty.gif")\" is empty (0 bytes)"*"was changed" ]] ||
  fail "an empty GIF under Wine: $message"
message="$(win_message "wlak=$(winpath "$gifs/walk.gif")")"
[[ "$message" == *"did you mean walk?"*$'\n'"Run with --help for more information." ]] ||
  fail "a misspelt slot under Wine: $message"
[[ ! -e "$work/win-messages" ]] || fail "a failed run under Wine made its export folder"
say "by-name arguments and the messages of a failing GIF and of bad usage alike under Wine"

# A UTF-8 ANSI code page (Wine takes it for a locale without an ANSI code
# page): liste.txt begins with the byte-order mark, the rest is unchanged.
LC_ALL=hi_IN.UTF-8 wine "$win_exe" -q -o "$(winpath "$work/win-65001")" "${win_args[@]}" >/dev/null
{ printf '\xEF\xBB\xBF'; cat "$work/lin/liste.txt"; } | cmp - "$work/win-65001/liste.txt" ||
  fail "liste.txt on code page 65001 is not the byte-order mark and the Linux text"
for file in "$work/lin"/*.bmp; do cmp "$file" "$work/win-65001/$(basename "$file")"; done
say "code page 65001: liste.txt has the byte-order mark EF BB BF, frame files identical"

# --- a file that a second Windows process holds open --------------------------
hold_file="$cross/bin/hold_file.exe"
held_run() { # $1: name of the file in the export folder that is held open
  local folder="$work/held-$1" ready="$work/ready-$1" release="$work/release-$1"
  mkdir -p "$folder"
  printf 'old\r\n' >"$folder/$1"
  rm -f "$release" && mkfifo "$release"
  wine "$hold_file" "$(winpath "$folder/$1")" exclusive <"$release" >"$ready" &
  local holder=$!
  exec 3>"$release"
  local waited=0
  until [[ -s "$ready" ]]; do
    ((waited++ < 300)) || fail "the holding process did not start"
    sleep 0.1
  done
  [[ "$(cat "$ready")" == y ]] || fail "the holding process could not open $1"

  local status=0
  # --only-given: the list is replaced, not read (a held liste.txt would
  # stop the run at its reading, before the swap that this checks).
  wine "$win_exe" -q --only-given -o "$(winpath "$folder")" "${win_args[@]}" >/dev/null 2>"$work/stderr-$1" ||
    status=$?
  exec 3>&-
  wait "$holder"
  local message last
  message="$(tr -d '\r' <"$work/stderr-$1")"
  # The run is one transaction: the held file is found before the swap, the
  # error is the line before the last (the slots' warnings come before it),
  # and the last says that nothing was changed.
  last="${message##*$'\n'}"
  message="${message%$'\n'*}"
  message="${message##*$'\n'}"
  [[ $status -eq 1 ]] || fail "held $1: exit status $status, not 1"
  [[ "$last" == "tessevar-convert: nothing in \"$(winpath "$folder")\" was changed" ]] ||
    fail "held $1: the last line was: $last"
  local expected="Cannot create file \"$(winpath "$folder/$1")\". "
  [[ "$message" == "tessevar-convert: "*"${expected}Sharing violation." ||
    "$message" == "tessevar-convert: "*"${expected}The process cannot access the file because it is being used by another process." ]] ||
    fail "held $1: message was: $message"
  printf 'old\r\n' | cmp - "$folder/$1" || fail "held $1: the file lost its bytes"
  say "held $1: \"$message\"; the file kept its bytes"
}
held_run liste.txt
# Nothing else was written either, and no staging folder is left.
[[ "$(ls -A "$work/held-liste.txt")" == liste.txt ]] || fail "held liste.txt: the folder holds more than it did"
held_run 0_0.bmp

# --- Ctrl+C in a run's console ----------------------------------------------
# ctrl_c_run.exe holds the export folder's lock, starts a run with --wait in
# a console of its own and presses Ctrl+C there once the run says it waits
# (a program that Wine starts from a shell has no console that an event could
# reach): the run ends as Ctrl+C ends a program, 0xC000013A, says that
# nothing was changed, and the older export stays as it was.
stopped="$work/stopped"
"$lin_exe" -q -o "$stopped" "${lin_args[@]}" >/dev/null
cp -r "$stopped" "$work/stopped-before"
command="\"$(winpath "$win_exe")\" --wait -o \"$(winpath "$stopped")\""
for arg in "${win_args[@]}"; do command+=" \"$arg\""; done
ended="$(wine "$cross/bin/ctrl_c_run.exe" "$(winpath "$stopped")" "$command" 2>"$work/stderr-stopped" | tr -d '\r')" ||
  fail "ctrl_c_run.exe: $(tr -d '\r' <"$work/stderr-stopped")"
message="$(tr -d '\r' <"$work/stderr-stopped")"
[[ "$ended" == "exit code 0xc000013a" ]] || fail "Ctrl+C under Wine: $ended; $message"
[[ "$message" == *"waiting for another run writing into \"$(winpath "$stopped")\" to end"* &&
  "$message" == *"tessevar-convert: stopped: nothing in \"$(winpath "$stopped")\" was changed" ]] ||
  fail "Ctrl+C under Wine: $message"
[[ "$(ls -A "$stopped")" == "$(ls "$stopped")" ]] || fail "Ctrl+C under Wine left a hidden file: $(ls -A "$stopped")"
same_files "$work/stopped-before" "$stopped" "Ctrl+C while the run waits for the folder: exit code 0xC000013A, the older export"

# --- long paths: 13 slots into an export folder 300 characters deep ----------
# The Windows half hands such paths to the system in the long form (\\?\).
# Wine has no 260-character limit of its own, so this shows that the long
# form works end to end (GIFs read from the deep folder too), not the limit.
deep="$work/long"
while ((${#deep} < 300)); do deep="$deep/folder-of-an-artists-project"; done
mkdir -p "$deep/gifs"
# Every slot converts: one of fewer than 8 frames would fail the run.
cp "$gifs"/{walk,run,idle,turns,die}.gif "$deep/gifs/"
long_args() { # $1: "unix" or "windows"
  local names=(walk run idle turns die walk run idle turns die walk run idle) i gif
  for i in "${!names[@]}"; do
    gif="$deep/gifs/${names[$i]}.gif"
    [[ "$1" == windows ]] && gif="$(winpath "$gif")"
    printf '%s\n' "$((i + 1))=$gif"
  done
}
mapfile -t lin_long < <(long_args unix)
mapfile -t win_long < <(long_args windows)
"$lin_exe" -q -o "$work/lin-long" "${lin_long[@]}" >/dev/null
wine "$win_exe" -q -o "$(winpath "$deep/Export")" "${win_long[@]}" >/dev/null ||
  fail "13 slots into an export folder ${#deep} characters deep"
same_files "$work/lin-long" "$deep/Export" "13 slots into an export folder $((${#deep} + 7)) characters deep"
# --- end of long paths --------------------------------------------------------
# --- the watch: saves in place and by rename, then Ctrl+C ------------------------
# ReadDirectoryChangesW tells the watching converter of saves made from the
# Linux side as well. Each export's liste.txt is the one a Linux run of the
# same GIFs writes, and the sheet's news count the exports.
watch_dir="$work/watch"
mkdir -p "$watch_dir"
cp "$gifs/walk.gif" "$gifs/run.gif" "$watch_dir/"
# The Linux run that each save should give: liste.txt of walk=$1, run=run.gif.
lin_liste() { "$lin_exe" -q -o "$work/lin-watch-$1" "walk=$gifs/$1.gif" "run=$gifs/run.gif" >/dev/null 2>&1; }
watch_wait() { # $1: what the file $2 comes to hold; $3: what is awaited
  local waited=0
  until grep -q "$1" "$2" 2>/dev/null; do
    ((waited++ < 300)) || fail "the watch under Wine: no $3: $(tr -d '\r' <"$watch_dir/err.txt")"
    sleep 0.1
  done
}
watch_args=(--watch -o "$(winpath "$watch_dir/out")" --sheet "$(winpath "$watch_dir/sheet.html")"
  "walk=$(winpath "$watch_dir/walk.gif")" "run=$(winpath "$watch_dir/run.gif")")
# Started through console_ctrl.exe, which sends the console's Ctrl+C once a
# line comes on its standard input.
rm -f "$watch_dir/ctrl" && mkfifo "$watch_dir/ctrl"
wine "$cross/bin/console_ctrl.exe" "$win_exe" "${watch_args[@]}" <"$watch_dir/ctrl" \
  >"$watch_dir/out.txt" 2>"$watch_dir/err.txt" &
watcher=$!
exec 4>"$watch_dir/ctrl"
watch_wait "for saves" "$watch_dir/err.txt" "first export"
lin_liste walk
cmp "$work/lin-watch-walk/liste.txt" "$watch_dir/out/liste.txt" || fail "the watch's first export"
# In place: the file truncated and written again.
cat "$gifs/idle.gif" >"$watch_dir/walk.gif"
watch_wait '"generation":2' "$watch_dir/sheet.watch.js" "export after a save in place"
lin_liste idle
cmp "$work/lin-watch-idle/liste.txt" "$watch_dir/out/liste.txt" || fail "the watch after a save in place"
# By a new file renamed over the old, as most editors save.
cp "$gifs/turns.gif" "$watch_dir/.walk.gif.new"
mv "$watch_dir/.walk.gif.new" "$watch_dir/walk.gif"
watch_wait '"generation":3' "$watch_dir/sheet.watch.js" "export after a save by rename"
lin_liste turns
cmp "$work/lin-watch-turns/liste.txt" "$watch_dir/out/liste.txt" || fail "the watch after a save by rename"
[[ "$(tr -d '\r' <"$watch_dir/out.txt" | grep -c ' exported slot 1 (walk): ')" == 2 ]] ||
  fail "the watch under Wine: not one line per re-export: $(cat "$watch_dir/out.txt")"
say "the watch under Wine: a save in place and one by rename each exported, liste.txt as on Linux"
# Ctrl+C, as the console gives it (console_ctrl.exe makes the console and
# sends the event): the watch ends as a console program stopped by Ctrl+C
# (STATUS_CONTROL_C_EXIT), with no staging folder left and the lock released.
echo >&4
exec 4>&-
wait "$watcher" || true
ctrl_said="$(tr -d '\r' <"$watch_dir/out.txt" | grep -E '^(no console|sent|not sent|not ended)' | paste -sd ' ')"
[[ "$(tr -d '\r' <"$watch_dir/out.txt" | tail -n 1)" == C000013A ]] ||
  fail "Ctrl+C under Wine did not end the watch: $ctrl_said, exit $(tr -d '\r' <"$watch_dir/out.txt" | tail -n 1)"
! ls -A "$watch_dir/out" | grep -q '^\.tessevar-' || fail "Ctrl+C under Wine left a staging folder"
wine "$win_exe" -q -o "$(winpath "$watch_dir/out")" "walk=$(winpath "$watch_dir/walk.gif")" >/dev/null 2>&1 ||
  fail "after Ctrl+C under Wine the export folder's lock was still held"
say "Ctrl+C under Wine (GenerateConsoleCtrlEvent $ctrl_said): the watch ended with C000013A, no staging folder, the lock released"
wine_restart
# --- speed of writing the frame files (figures only) ------------------------------
say "tessevar-convert.exe against a plain writer of the same bytes"
(cd "$cross" && timeout 600 wine bin/export_speed_bench.exe 9 | sed 's/\r$//') || say "export_speed_bench.exe: no figures this time"
# --- the window -----------------------------------------------------------------
# A program of its own, with its own display; the builds are there already.
wine_restart
TESSEVAR_BUILD_DIR="$native" TESSEVAR_WINDOWS_BUILD_DIR="$cross" TESSEVAR_TESTDATA_DIR="$testdata" \
  "$here/windows-window-test.sh" || fail "the window's checks"

say "passed in $((SECONDS - started)) s"
