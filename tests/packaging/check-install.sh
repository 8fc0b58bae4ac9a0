#!/usr/bin/env bash
# check-install.sh BUILD_DIR VERSION: installs BUILD_DIR into a temporary
# prefix and checks what the package would carry. Exit 77: a tool is missing.
set -euo pipefail
build=$1
version=$2

for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages desktop-file-utils, appstream)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/tellmo bin/tellmo-cli \
  share/applications/tellmo.desktop \
  share/icons/hicolor/scalable/apps/tellmo.svg \
  share/metainfo/se.vantor.tellmo.metainfo.xml \
  share/man/man1/tellmo.1.gz share/man/man1/tellmo-cli.1.gz share/man/sv/man1/tellmo-cli.1.gz \
  share/bash-completion/completions/tellmo-cli \
  share/doc/tellmo/copyright share/doc/tellmo/changelog.gz \
  share/tellmo/pages/valkommen.html share/tellmo/pages/manual.html; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in tellmo tellmo-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  got=$("$prefix/bin/$program" --version 2>/dev/null) || fail "$program --version failed"
  [ "$got" = "$program $version" ] || fail "$program --version printed '$got'"
done

desktop=$prefix/share/applications/tellmo.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qxF "Exec=\"$prefix/bin/tellmo\"" "$desktop" || fail "the desktop entry's Exec: $(grep ^Exec "$desktop")"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/se.vantor.tellmo.metainfo.xml" ||
  fail "appstreamcli validate"
grep -qF "<release version=\"$version\"" "$prefix/share/metainfo/se.vantor.tellmo.metainfo.xml" ||
  fail "the metainfo names no release $version"

if command -v man >/dev/null; then
  for page in man1/tellmo man1/tellmo-cli sv/man1/tellmo-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
      "$prefix/share/man/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    zcat "$prefix/share/man/$page.1.gz" | grep -qF "tellmo $version" || fail "$page.1 names no version $version"
  done
fi

# The completion, with a stand-in for `tellmo-cli drives` (two cards, one
# with a blank in its root) and the real program for the help texts.
cli=$prefix/bin/tellmo-cli
tellmo-cli() {
  if [ "$*" = drives ]; then
    printf '/media/anna/KORT/\tKORT\n/media/anna/MITT KORT/\tMITT KORT\n*\n'
  else
    "$cli" "$@"
  fi
}
# shellcheck source=/dev/null
. "$prefix/share/bash-completion/completions/tellmo-cli"
complete_line() { # words of a command line; the last one is being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tellmo_cli tellmo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() { # expected completion, then the command line
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  [ "$got" = "$want" ] || fail "completing '$*': got '$got', want '$want'"
}

# Every command and every option the help names is offered.
commands=$(LANGUAGE= LC_ALL=C.UTF-8 tellmo-cli --help | sed -n '/^Kommandon:/,/^$/p' | awk 'NF && !/^Kommandon:/ {print $1}' | sort | tr '\n' ' ')
[ -n "$commands" ] || fail "tellmo-cli --help lists no commands"
offered=" $(complete_line tellmo-cli '') "
for command in $commands; do
  [[ $offered == *" $command "* ]] || fail "completion does not offer the command $command"
  options=$(tellmo-cli "$command" --help | head -1 | grep -o -- '--[a-z-]*' || true)
  offered_options=" $(complete_line tellmo-cli "$command" --) "
  for option in $options --help; do
    [[ $offered_options == *" $option "* ]] || fail "completion does not offer $command $option"
  done
done
expect "books" tellmo-cli bo
expect "--json" tellmo-cli drives --j
expect "drives" tellmo-cli help dr
expect "/media/anna/KORT/ /media/anna/MITT KORT/" tellmo-cli copy --to ''
expect "/media/anna/MITT KORT/" tellmo-cli eject /media/anna/M
expect "--help" tellmo-cli erase --h
expect "" tellmo-cli erase /media/anna/KORT/ /m

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
