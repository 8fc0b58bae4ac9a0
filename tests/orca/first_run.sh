#!/usr/bin/env bash
# The program's first run on a fresh account, heard through a real screen
# reader (Orca, headless, on a desktop of its own):
#  1. No download folder yet: the program makes it and opens its main window
#     with no question, and nothing Orca says names Windows.
#  2. A download folder that cannot be made (a file stands above it): the
#     question is heard once, with its reason; Yes opens the settings, where
#     the keys alone untick the standard folder and choose another one with
#     "Bläddra..." (the chosen folder is read back from the text box); OK
#     opens the main window, and the question does not come back.
# first_run.sh PROGRAM SHARED_DIR WORK_DIR. Exit 77: something it needs is
# missing (named in the message).
set -u
program=${1:?PROGRAM}
shared=${2:?SHARED_DIR}
work=${3:?WORK_DIR}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIP: $*"
  exit 77
}
[ -x "$shared/orca/orca-desktop.sh" ] || [ -f "$shared/orca/orca-desktop.sh" ] ||
  skip "no headless Orca in $shared/orca (../shared beside the checkout)"
for tool in orca Xvfb speech-dispatcher openbox xdotool dbus-daemon; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (bash scripts/install-deps.sh)"
done
[ -x "$program" ] || skip "the program $program is not built"

. "$here/orca_support.sh"

rm -rf "$work"
mkdir -p "$work"
desktop=$work/desktop
orca_start "$desktop" || exit $?
trap 'program_stop; orca_stop' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

question="finns inte och kunde inte skapas"

# --- 1. a fresh home without a download folder ---------------------------------
downloads=$HOME/Downloads
[ ! -e "$downloads" ] || fail "the fresh home already has $downloads"
mark=$(orca_mark)
program_start "$program" "$work/first" || exit 1
if window_wait "Tellmo Vuzoruzize" 60; then
  orca_wait_said "$mark" "Tellmo Vuzoruzize" 20 || fail "Orca did not name the main window"
  sleep 2
else
  fail "the main window did not open"
fi
said=$(orca_said "$mark")
echo "--- Orca, first run:"; echo "$said"
[ -d "$downloads" ] || fail "the download folder $downloads was not made"
grep -qE "rätt nedladdningsmapp|kunde inte skapas" <<<"$said" && fail "Orca heard a question about the download folder"
grep -q "^alert" <<<"$said" && fail "Orca heard a message box"
grep -qi "windows" <<<"$said" && fail "Orca named Windows: $(grep -i windows <<<"$said" | head -3)"
program_log_has "$work/first" "was missing and has been created" || fail "the log does not say the folder was made"
program_stop

# --- 2. a download folder that cannot be made ------------------------------------
blocker=$HOME/Hämtat
: >"$blocker"
other=$HOME/Bocker
mkdir -p "$other"
mark=$(orca_mark)
XDG_DOWNLOAD_DIR=$blocker/Downloads program_start "$program" "$work/second" || exit 1
orca_wait_said "$mark" "$question" 60 || fail "Orca did not hear the question with its reason"
orca_wait_said "$mark" "något som inte är en mapp står i vägen" 5 || fail "the question does not say why"
# Orca 43 names the role "push button", Orca 48 "button".
orca_wait_said_matching "$mark" "Ja (push )?button" 10 || fail "Orca did not hear the Ja button"
key Return                       # Ja: the settings dialog
orca_wait_said "$mark" "Använd systemets standardmapp för nedladdningar" 20 ||
  fail "Orca did not hear the standard-folder box"
key space                        # untick the standard folder
key Tab                          # the folder box
key Tab                          # Bläddra...
orca_wait_said "$mark" "Bläddra" 10 || fail "Orca did not hear the Bläddra button"
chooser=$(orca_mark)
key space                        # the folder chooser
orca_wait_said "$chooser" "Anpassad nedladdningsmapp" 20 || fail "Orca did not hear the folder chooser"
sleep 1
key ctrl+a
xdotool type --delay 20 "$other"
key Return                       # choose it
orca_wait_said "$chooser" "$other" 20 || fail "Orca did not read the chosen folder back"
key Return                       # OK
if window_wait "Tellmo Vuzoruzize" 60; then
  sleep 3
else
  fail "the main window did not open after the settings"
fi
said=$(orca_said "$mark")
echo "--- Orca, a folder that cannot be made:"; echo "$said"
asked=$(grep -c "$question" <<<"$said")
[ "$asked" = 1 ] || fail "the question was heard $asked times, not once"
grep -qi "windows" <<<"$said" && fail "Orca named Windows: $(grep -i windows <<<"$said" | head -3)"
[ -e "$blocker/Downloads" ] && fail "something was made below the file $blocker"
program_settings_has "$work/second" "\"downloadFolder\":\"$other\"" || fail "the chosen folder was not stored"
program_settings_has "$work/second" "\"useWindowsDownloadFolder\":false" || fail "the standard folder is still chosen"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; Orca's log: $desktop/orca.log"
  exit 1
fi
echo "PASS"
