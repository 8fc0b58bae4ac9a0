#!/usr/bin/env bash
# Tests the Windows build under 64-bit Wine: bash scripts/test-windows.sh
#
# Builds it first (scripts/build-windows.sh), then:
# 1. runs the suites without windows (Logger, Common, books, settings,
#    destinations, cli, and icons, drawn off screen) cross-built in build/windows/app, in a private Wine
#    prefix (build/windows/wineprefix) whose drive E: is a removable drive
#    made from build/windows/wine-card, labelled KORT;
# 2. a smoke test of the portable folder against the Linux build
#    (build/tests, built here when missing):
#    - `tellmo-cli books --folder` over the sample books, zipped, prints the
#      same lines as on Linux;
#    - `tellmo-cli copy` onto E: lays out the card exactly as the Linux
#      program lays out a card (a folder made removable through a fake mount
#      table), file for file and byte for byte;
#    - tellmo.exe starts on a virtual display and shows its window, whose
#      picture goes to build/windows/smoke/screenshot-windows.png (and to
#      docs/screenshot-windows.png with --screenshot);
#    - the installer installs silently and the uninstaller removes the
#      program again, keeping the user's data.
# Further arguments go to ctest. TELLMO_WINDOWS_SKIP_BUILD=1 uses the build
# as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$repo/build/windows
app_build=${TELLMO_WINDOWS_APP_BUILD:-$out/app}
linux_build=${TELLMO_TEST_BUILD:-build/tests}
toolchain=${TELLMO_WINDOWS_TOOLCHAIN:-$HOME/.cache/tellmo-windows}
shared=$(cd "$repo/.." && pwd)/shared
started=$SECONDS
keep_screenshot=0
if [ "${1:-}" = --screenshot ]; then
  keep_screenshot=1
  shift
fi

if [ "${TELLMO_WINDOWS_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/build-windows.sh
fi
version=$(sed -n 's/^project(tellmo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
portable=$out/Tellmo-Vuzoruzize-$version
built=$SECONDS

. scripts/windows/wine.sh
xvfb_pid=
cleanup() {
  stop_wine
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
wine_prefix "$out"
# Drive E:, the card, removable and labelled KORT.
card=$out/wine-card
fresh_card "$card"
wine_env QT_FORCE_STDERR_LOGGING 1
# The Qt libraries and plugins of the toolchain, the cross-built libraries
# and mingw-w64's runtime, for the test programs in the build folder.
export WINEPATH="$(winpath "$toolchain/qt6-mingw/bin");$(winpath "$toolchain/prefix/bin");$(winpath /usr/x86_64-w64-mingw32/lib);$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix)"
prepared=$SECONDS

# 1. The suites. The offscreen platform finds fonts only in a folder it is
# given; the Linux suites' offscreen fonts are DejaVu's too.
wine_env QT_QPA_PLATFORM offscreen
wine_env QT_QPA_FONTDIR "$(winpath /usr/share/fonts/truetype/dejavu)"
suites=0
(cd "$app_build" && ctest --output-on-failure --timeout 300 "$@") || suites=$?
wine_env QT_QPA_PLATFORM ''
wine_env QT_QPA_FONTDIR ''
unset WINEPATH
tested=$SECONDS

# 2. The smoke test, with the portable folder alone.
smoke=$out/smoke
rm -rf "$smoke"
mkdir -p "$smoke/books" "$smoke/linux-card" "$smoke/home"
failures=()

# The sample books as downloaded archives, the same files for both builds.
for book in "$shared"/daisy-samples/books/*/; do
  (cd "$book" && zip -qrX "$smoke/books/$(basename "$book").zip" .)
done

if [ ! -x "$linux_build/cli/tellmo-cli" ]; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELLMO_WERROR=ON >/dev/null
fi
cmake --build "$linux_build" --target tellmo-cli --parallel 2 >/dev/null
linux_cli() {
  env HOME="$smoke/home" XDG_DATA_HOME="$smoke/home/.local/share" XDG_CONFIG_HOME="$smoke/home/.config" \
    XDG_RUNTIME_DIR="$smoke/home" DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "$@"
}
# The user of a Swedish Windows, as in the suites.
windows_cli() { LC_ALL=sv_SE.UTF-8 timeout 300 wine "$(winpath "$portable/tellmo-cli.exe")" "$@"; }

# books: the same lines; the paths differ in their folder ("Z:/..." under
# Wine), so the last column is compared by file name. New books are numbered
# in the order the system lists the folder, which differs between the two,
# so the numbers are left out and the lines compared in file-name order.
file_names() { awk -F'\t' 'BEGIN { OFS = "\t" } NR > 1 { n = split($NF, part, "/"); $NF = part[n]; $1 = "" } { print }' |
                 LC_ALL=C sort -t$'\t' -k10; }
linux_cli "$linux_build/cli/tellmo-cli" books --folder "$smoke/books" | file_names >"$smoke/books-linux.txt"
windows_cli books --folder "$(winpath "$smoke/books")" | tr -d '\r' | file_names >"$smoke/books-windows.txt"
if [ "$(wc -l <"$smoke/books-linux.txt")" -gt 0 ] && cmp -s "$smoke/books-linux.txt" "$smoke/books-windows.txt"; then
  echo "smoke: books: the same $(wc -l <"$smoke/books-linux.txt") lines as on Linux" >&2
else
  diff "$smoke/books-linux.txt" "$smoke/books-windows.txt" | head -20 >&2 || true
  failures+=(books)
fi

# copy: the Linux program onto a folder that a fake mount table shows as a
# removable disk's partition, the Windows program onto E:.
fake=$smoke/fake-mounts
mkdir -p "$fake/sys/devices/usb/sdz/sdz1" "$fake/sys/dev/block" "$fake/sys/class/block"
echo 1 >"$fake/sys/devices/usb/sdz/removable"
echo 8:240 >"$fake/sys/devices/usb/sdz/dev"
echo 1 >"$fake/sys/devices/usb/sdz/sdz1/partition"
echo 8:241 >"$fake/sys/devices/usb/sdz/sdz1/dev"
ln -s ../../devices/usb/sdz "$fake/sys/dev/block/8:240"
ln -s ../../devices/usb/sdz/sdz1 "$fake/sys/dev/block/8:241"
ln -s ../../devices/usb/sdz/sdz1 "$fake/sys/class/block/sdz1"
printf '25 1 8:241 / %s rw,relatime shared:1 - vfat /dev/sdz1 rw\n' "$smoke/linux-card" >"$fake/mountinfo"
printf 'Filename\tType\tSize\tUsed\tPriority\n' >"$fake/swaps"
linux_cli env TELLMO_MOUNTINFO="$fake/mountinfo" TELLMO_SYSFS="$fake/sys" TELLMO_SWAPS="$fake/swaps" \
  TELLMO_DEV_DISK="$fake/dev/disk" "$linux_build/cli/tellmo-cli" copy --folder "$smoke/books" \
  --to "$smoke/linux-card/" --keep-archives 2>"$smoke/copy-linux.log" || { tail -20 "$smoke/copy-linux.log" >&2; failures+=(copy-linux); }
fresh_card "$card"
if ! windows_cli copy --folder "$(winpath "$smoke/books")" --to 'E:\' --keep-archives 2>"$smoke/copy-windows.log"; then
  tail -20 "$smoke/copy-windows.log" >&2
  failures+=(copy-windows)
fi
layout() { (cd "$1" && find . -path ./.windows-label -prune -o -type f -printf '%P\n' | sort |
              while read -r f; do printf '%s %s\n' "$(md5sum <"$f" | cut -c1-32)" "$f"; done;
            find . -mindepth 1 -type d -printf '%P/\n' | sort); }
layout "$smoke/linux-card" >"$smoke/card-linux.txt"
layout "$card" >"$smoke/card-windows.txt"
if [ "$(wc -l <"$smoke/card-linux.txt")" -gt 1 ] && cmp -s "$smoke/card-linux.txt" "$smoke/card-windows.txt"; then
  echo "smoke: copy: the card holds the same $(grep -vc '/$' "$smoke/card-linux.txt") files in" \
       "$(grep -c '/$' "$smoke/card-linux.txt") folders as on Linux" >&2
else
  diff "$smoke/card-linux.txt" "$smoke/card-windows.txt" | head -20 >&2 || true
  failures+=(copy)
fi

# The window, on a virtual display: Wine's own fonts stand in for Windows'
# as a serif face, so the desktop's sans-serif is named in their place.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 2
for face in "MS Shell Dlg" "MS Shell Dlg 2" Tahoma "Segoe UI" Arial; do
  timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "DejaVu Sans" /f >/dev/null 2>&1
done
# A few books in the Downloads folder of Wine's user, where the program looks first.
downloads=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Downloads ! -path '*/Public/*' | head -1)
mkdir -p "${downloads:=$WINEPREFIX/drive_c/users/$(id -un)/Downloads}"
rm -f "$downloads"/*.zip
cp "$smoke"/books/{amis-swedish-help,dp-petit-prince-avh,kolibre-firesafety}.zip "$downloads/"
# The program starts as at its first use: no settings, logs or database
# left by earlier runs.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/{"Vantor AB",Tellmo}
fresh_card "$card"
# Its end when Wine is stopped is no failure: the shell's "Killed" for it
# goes nowhere.
(LC_ALL=sv_SE.UTF-8 timeout 120 wine "$(winpath "$portable/tellmo.exe")" >"$smoke/tellmo.log" 2>&1 || true) 2>/dev/null &
tellmo_pid=$!
window=
for _ in $(seq 1 60); do
  sleep 2
  # The main window, not the smaller splash window of the same title.
  window=$(xwininfo -root -tree 2>/dev/null | grep '"Tellmo Vuzoruzize' |
             awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+[+-]/) { split($i, g, "x"); if (g[1] + 0 >= 600) { print; exit } } }' || true)
  [ -n "$window" ] && break
done
if [ -n "$window" ]; then
  # The splash window stays in front for its 5 seconds.
  sleep 8
  id=$(awk '{print $1}' <<<"$window")
  # Read from the screen where the window lies: Wine's windows do not all
  # answer a read of their own contents.
  geometry=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                                       /Width:/ { w = $2 } /Height:/ { h = $2 } END { printf "%dx%d+%d+%d", w, h, x, y }')
  import -window root -crop "$geometry" +repage "$smoke/screenshot-windows.png"
  echo "smoke: tellmo.exe shows its window ($(identify -format '%wx%h' "$smoke/screenshot-windows.png"))" >&2
  if [ "$keep_screenshot" = 1 ]; then
    cp "$smoke/screenshot-windows.png" docs/screenshot-windows.png
  fi
else
  xwininfo -root -tree 2>/dev/null | grep '"' | head >&2 || true
  failures+=(window)
fi
stop_wine
wait "$tellmo_pid" 2>/dev/null || true

# install: the installer, silent, puts the portable folder's files into
# Program Files with a Start-menu entry and an entry in the list of
# programs, and the installed program runs; its uninstaller takes all of it
# away and leaves what the user's program keeps under %LOCALAPPDATA%.
installed="$WINEPREFIX/drive_c/Program Files/Tellmo Vuzoruzize"
menu_entry="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tellmo Vuzoruzize.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tellmo Vuzoruzize'
user_data="$(dirname "$downloads")/AppData/Local/Vantor AB/Tellmo"
mkdir -p "$user_data"
printf 'kvar\n' >"$user_data/kept.txt"
LC_ALL=sv_SE.UTF-8 timeout 300 wine "$(winpath "$out/Tellmo-Vuzoruzize-$version-setup.exe")" /S || true
timeout 120 wineserver -w || true
version_line=$(LC_ALL=sv_SE.UTF-8 timeout 60 wine 'C:\Program Files\Tellmo Vuzoruzize\tellmo-cli.exe' --version | tr -d '\r' || true)
if diff -r -x Avinstallera.exe "$portable" "$installed" >"$smoke/install.diff" && [ -f "$installed/Avinstallera.exe" ] &&
   [ -f "$menu_entry" ] && timeout 60 wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 &&
   [ "$version_line" = "tellmo-cli $version" ]; then
  echo "smoke: install: $(find "$installed" -type f | wc -l) files in Program Files, the Start-menu entry," \
       "the entry in the list of programs; the installed program runs" >&2
else
  head -5 "$smoke/install.diff" >&2
  failures+=(install)
fi
LC_ALL=sv_SE.UTF-8 timeout 300 wine 'C:\Program Files\Tellmo Vuzoruzize\Avinstallera.exe' /S || true
# The uninstaller hands over to a copy of itself in the temporary folder
# and returns at once; wineserver -w waits for the copy.
timeout 120 wineserver -w || true
if [ ! -e "$installed" ] && [ ! -e "$menu_entry" ] && ! timeout 60 wine reg query "$uninstall_key" >/dev/null 2>&1 &&
   [ "$(cat "$user_data/kept.txt" 2>/dev/null)" = kvar ]; then
  echo "smoke: uninstall: the program, its menu entry and list entry gone, the user's data kept" >&2
else
  failures+=(uninstall)
fi
stop_wine

echo "Windows build under Wine: build $((built - started)) s, prefix and drive $((prepared - built)) s," \
     "suites $((tested - prepared)) s, smoke test $((SECONDS - tested)) s" >&2
if [ "$suites" -ne 0 ] || [ ${#failures[@]} -gt 0 ]; then
  echo "FAILED: ${failures[*]:-} $([ "$suites" -ne 0 ] && echo suites)" >&2
  exit 1
fi
echo "Windows build: suites and smoke test passed" >&2
