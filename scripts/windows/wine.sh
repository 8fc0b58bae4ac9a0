# Sourced by the scripts that run Windows programs under Wine:
#   . scripts/windows/wine.sh; wine_prefix "$folder"; fresh_card "$folder/wine-card"
# Quiet, 64-bit Wine in a prefix of our own, with no Mono or Gecko installers
# and no display unless the caller sets one.

export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

# A Unix path as Wine's drive Z: shows it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

stop_wine() { timeout 30 wineserver -k 2>/dev/null || true; }

# wine_prefix FOLDER: makes (once) and uses the prefix FOLDER/wineprefix.
wine_prefix() {
  export WINEPREFIX=$1/wineprefix
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX" >&2
    # wineboot's and wineserver's statuses vary with the machine's load;
    # the prefix is ready when its registry is written.
    timeout 300 wineboot -i >/dev/null 2>&1 || true
    timeout 120 wineserver -w || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "Wine could not make the prefix $WINEPREFIX" >&2
      return 1
    fi
  fi
  stop_wine
  # Wine links the user's Desktop, Documents, Downloads, ... to the Unix
  # home; the tests get folders of their own inside the prefix.
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
    if [ -L "$link" ]; then
      rm "$link"
      mkdir "$link"
    fi
  done
}

# fresh_card FOLDER: drive E: becomes a removable drive labelled KORT, made
# from FOLDER, emptied. Wine reports a drive of type "floppy" as
# DRIVE_REMOVABLE and reads its label from .windows-label; a wine server
# left running still knows the previous folder, so it is stopped first.
fresh_card() {
  stop_wine
  rm -rf "$1"
  mkdir -p "$1"
  printf 'KORT\n' >"$1/.windows-label"
  ln -sfn "$1" "$WINEPREFIX/dosdevices/e:"
  timeout 60 wine reg add 'HKLM\Software\Wine\Drives' /v e: /d floppy /f >/dev/null 2>&1
  stop_wine
}

# wine_env NAME VALUE: Wine hands no QT_* variables from the Unix
# environment to Windows programs; the user's environment in the registry
# reaches them. An empty VALUE removes NAME.
wine_env() {
  if [ -n "$2" ]; then
    timeout 60 wine reg add 'HKCU\Environment' /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1
  else
    timeout 60 wine reg delete 'HKCU\Environment' /v "$1" /f >/dev/null 2>&1 || true
  fi
}
