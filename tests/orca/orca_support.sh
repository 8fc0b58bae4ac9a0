# Helpers for the tests that listen to the program through Orca: a headless
# desktop with Orca (../shared/orca), what Orca said since a mark, keys
# pressed on the desktop, and the program started with a world of its own.
# Sourced by the test scripts beside it; every process it starts it ends by
# its id.

orca_shared=${shared:?shared must name ../shared}
orca_dir=""
program_pid=""
program_world=""

# orca_start DIR: the desktop and Orca; its environment (DISPLAY, HOME, the
# session bus) from then on. The program speaks Swedish and never reaches
# the machine's system bus (no real card is touched).
# Orca runs once per user: while another one runs (another test, another
# checkout) it is tried again for a minute, then the test is skipped (77).
orca_start() {
  orca_dir=$1
  local try
  for try in 1 2 3 4 5 6; do
    bash "$orca_shared/orca/orca-desktop.sh" start "$orca_dir" && break
    bash "$orca_shared/orca/orca-desktop.sh" stop "$orca_dir"
    if ! grep -q "Another screen reader process" "$orca_dir/orca.out" 2>/dev/null; then
      echo "FAIL: the headless desktop with Orca did not start (see $orca_dir)"
      return 1
    fi
    if [ "$try" = 6 ]; then
      echo "SKIP: another Orca of this user runs (Orca runs once per user)"
      return 77
    fi
    sleep 10
  done
  . "$orca_dir/env.sh"
  export LC_ALL=C.UTF-8 LANGUAGE=
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/tellmo-no-system-bus
}

orca_stop() {
  [ -n "$orca_dir" ] && bash "$orca_shared/orca/orca-desktop.sh" stop "$orca_dir"
  orca_dir=""
}

# A mark in Orca's log: what is said after it is what orca_said gives.
orca_mark() {
  wc -l <"$orca_dir/orca.log"
}

# orca_said MARK: what Orca spoke since MARK, one utterance a line.
orca_said() {
  bash "$orca_shared/orca/orca-said.sh" "$orca_dir" "${1:-0}"
}

# orca_wait_said MARK TEXT SECONDS: waits until Orca spoke TEXT after MARK.
orca_wait_said() {
  orca_wait_grep -F "$@"
}

# orca_wait_said_matching MARK REGEX SECONDS: the same for an extended
# regular expression.
orca_wait_said_matching() {
  orca_wait_grep -E "$@"
}

# orca_wait_grep GREP-FLAG MARK PATTERN SECONDS: what both waits share.
orca_wait_grep() {
  local flag=$1 mark=$2 pattern=$3 seconds=$4 i
  for ((i = 0; i < seconds * 5; i++)); do
    orca_said "$mark" | grep -q "$flag" -- "$pattern" && return 0
    sleep 0.2
  done
  return 1
}

# key KEYS...: pressed on the window that has the focus, then a moment for
# the program and Orca to follow.
key() {
  xdotool key --clearmodifiers "$@"
  sleep 0.5
}

# program_start PROGRAM WORLD: starts the program with settings, data and
# configuration of its own below WORLD (a first run when WORLD is new);
# the caller's environment (XDG_DOWNLOAD_DIR ...) goes with it.
program_start() {
  program_world=$2
  mkdir -p "$program_world/data" "$program_world/config"
  XDG_DATA_HOME=$program_world/data XDG_CONFIG_HOME=$program_world/config \
    "$1" >"$program_world/out.log" 2>&1 &
  program_pid=$!
}

program_stop() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  program_pid=""
}

# program_log_has WORLD TEXT: the program's log file holds TEXT (the file
# sink writes its lines in batches: waits for them).
program_log_has() {
  local log="$1/data/Vantor AB/Tellmo Vuzoruzize/logs" i
  for ((i = 0; i < 50; i++)); do
    grep -qF -- "$2" "$log" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# program_settings_has WORLD TEXT: the settings file holds TEXT.
program_settings_has() {
  grep -qF -- "$2" "$1/data/Vantor AB/Tellmo/tellmo-minneskort.conf" 2>/dev/null
}

# The program's visible windows named exactly TITLE: "id width" a line.
windows_named() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    echo "$id $(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
  done
}

# window_wait TITLE SECONDS: waits for the main window (the one window of
# that title at least 1000 pixels wide).
window_wait() {
  local i
  for ((i = 0; i < $2 * 5; i++)); do
    windows_named "$1" | awk '$2 >= 1000 { found = 1 } END { exit !found }' && return 0
    sleep 0.2
  done
  return 1
}

