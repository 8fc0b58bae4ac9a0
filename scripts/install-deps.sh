#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks
# need, and any further packages named as arguments (scripts/package.sh adds
# its tools). Non-interactive and idempotent: when everything is present it
# only asks dpkg and returns within a second.
set -euo pipefail

# Names that differ between the releases: clang's runtime carries its major
# version (Debian 12 has clang 14, Debian 13 clang 19); Debian 13 has Qt's
# SVG plugins (icon themes' SVG images) in a package of their own.
. /etc/os-release
release_packages=()
case "${VERSION_CODENAME:-}" in
  bookworm) clang_major=14 ;;
  trixie)
    clang_major=19
    release_packages=(qt6-svg-plugins)
    ;;
  *)
    echo "install-deps.sh: Debian 12 (bookworm) and 13 (trixie) are known; this is ${PRETTY_NAME:-unknown}" >&2
    exit 1
    ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-l10n-tools libgl-dev
  qt6-webengine-dev
  libzip-dev libxml2-dev libpcre2-dev libsqlite3-dev zlib1g-dev
  # CRC-32 of stored entries at memory speed
  libdeflate-dev
  xvfb xauth at-spi2-core python3-pyatspi dbus dbus-x11 python3-dbusmock python3-dbus libnotify-bin
  # a real screen reader listening to the program (tests/orca): Orca with a dummy voice,
  # a window manager, keys pressed with xdotool; zenity's dialog proves the set-up
  orca speech-dispatcher openbox xdotool zenity
  dosfstools mtools fusefat fuse libarchive-tools unzip zip 7zip
  # the peer of the card-test benchmark: f3write and f3read
  f3
  # exFAT cards for the tests: made with mkfs.exfat, mounted with exfat-fuse on a loop device
  exfatprogs exfat-fuse
  # the tests' own lying card: a FUSE file system in Python
  python3-fusepy
  # clang with libFuzzer and the sanitizer runtimes: scripts/fuzz.sh; the tests read
  # fuzzer/FuzzedDataProvider.h from libclang-rt-N-dev
  clang "libclang-rt-$clang_major-dev"
  # the layout check of scripts/test.sh (the layout is clang-format 14's)
  "clang-format-$clang_major"
  libspdlog-dev procps
  # the start-up benchmark watches its X server through xcb
  libxcb1-dev
  fonts-dejavu-core
  xdg-utils desktop-file-utils appstream
  # the Windows backend of platform/: cross-built with mingw-w64, tested under 64-bit Wine
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
  "${release_packages[@]}"
)
# `install-deps.sh windows`: also what the whole Windows build needs (its
# toolchain from Debian's source packages, the installer, the tests under Wine).
windows=0
if [ "${1:-}" = windows ]; then
  windows=1
  shift
  packages+=(
    dpkg-dev tcl libz-mingw-w64-dev qt6-base-dev-tools nsis zip xvfb xauth x11-utils imagemagick
    # Wine takes the Windows user's locale from the Unix one, which must exist
    locales
  )
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
# The Windows tests run as the user of a Swedish Windows: Wine makes its
# locale from LC_ALL=sv_SE.UTF-8, and reads file names in the locale's
# character set only when the system has that locale.
swedish_locale() {
  if [ "$windows" = 1 ] && ! locale -a 2>/dev/null | grep -qx 'sv_SE.utf8'; then
    echo "Generating the locale sv_SE.UTF-8" >&2
    $sudo localedef -i sv_SE -f UTF-8 sv_SE.UTF-8
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  swedish_locale
  exit 0
fi
echo "Installing: ${missing[*]}" >&2
# apt-get source needs the source entries: add deb-src to each "Types: deb" line.
sources=/etc/apt/sources.list.d/debian.sources
if [ "$windows" = 1 ] && [ -f "$sources" ] && ! grep -q '^Types:.*deb-src' "$sources"; then
  $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
swedish_locale
