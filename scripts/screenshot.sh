#!/usr/bin/env bash
# Takes a picture of the main window:
#   bash scripts/screenshot.sh [OUT.png] [--scale F] [--zoom PERCENT] [--palette dark|light] [--busy]
#                              [--lang sv|en] [--card-contents]
# (default docs/screenshot.png). --scale runs the program with
# QT_SCALE_FACTOR=F on a screen F times as large, --zoom starts it with the
# book list's text zoom (a zoom file in the temporary home), --palette with
# the high-contrast palette of TELLMO_PALETTE, and --busy holds one book
# file open in another process while the picture is taken, so that the book
# shows as unavailable (grey, marked "(upptagen)"). --lang en shows the
# program in English (default sv: Swedish). --card-contents takes the card's
# contents window instead, over a card that holds three of the books and a
# folder that holds none. Starts the program on a virtual display
# (Xvfb) with a private session bus and a temporary home whose settings point
# at a download folder of generated Swedish books, beside a fake card
# (a fake mount table and sysfs over a temporary folder); waits through the
# accessibility bus until the books and the card are shown and saves the
# window. Everything temporary goes at the end. Uses the test build
# (TELLMO_BUILD, default build/tests), building only the program and the
# book generator. Needs ImageMagick's `import`, which the test command does
# not: it is installed here when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="" scale=1 zoom="" palette="" busy=0 lang=sv contents=0
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale="$2"; shift 2 ;;
    --zoom) zoom="$2"; shift 2 ;;
    --palette) palette="$2"; shift 2 ;;
    --busy) busy=1; shift ;;
    --lang) lang="$2"; shift 2 ;;
    --card-contents) contents=1; shift ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
out="$(realpath -m "${out:-$root/docs/screenshot.png}")"
build="${TELLMO_BUILD:-$root/build/tests}"

bash "$root/scripts/install-deps.sh"
screenshot_packages=(imagemagick)
missing=()
for p in "${screenshot_packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing for the screenshot: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" --target tellmo tellmo-make-book >/dev/null

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
home="$tmp/home"
downloads="$tmp/Hämtade böcker"
mkdir -p "$home/.config" "$home/.cache" "$downloads" "$tmp/runtime"
chmod 700 "$tmp/runtime"

# The books of the list.
book() { "$build/tests/tools/tellmo-make-book" "$downloads/$1.zip" --id "$2" --title "$3" --author "$4" \
           --narrator "$5" --description "$6" --date "$7" --audio-files 2 --audio-size 20000 >/dev/null; }
book "Roda_rummet" CA10231 "Röda rummet" "August Strindberg" "Björn Granath" \
  "Arvid Falk lämnar sin tjänst och blir journalist i 1870-talets Stockholm." 2019-04-02
book "Gosta_Berlings_saga" CA20547 "Gösta Berlings saga" "Selma Lagerlöf" "Anita Wall" \
  "Den avsatte prästen Gösta Berling och kavaljererna på Ekeby under ett år i Värmland." 2020-11-17
book "Utvandrarna" CA31876 "Utvandrarna" "Vilhelm Moberg" "Max von Sydow" \
  "Karl Oskar och Kristina lämnar Småland för ett nytt liv i Amerika." 2018-06-09
book "Kallocain" CA42290 "Kallocain" "Karin Boye" "Gunilla Röör" \
  "Kemisten Leo Kall uppfinner ett sanningsserum i en framtida världsstat." 2021-02-23
book "Doktor_Glas" CA53418 "Doktor Glas" "Hjalmar Söderberg" "Ernst-Hugo Järegård" \
  "En läkares dagbok under en het sommar i Stockholm." 2022-08-30

# The settings: the download folder above.
config="$home/.local/share/Vantor AB/Tellmo"
mkdir -p "$config"
cat >"$config/tellmo-minneskort.conf" <<EOF
{
  "downloadFolder":"$tmp/H\u00e4mtade b\u00f6cker",
  "autoEject":false,
  "startWithWindows":false,
  "strictLook":false,
  "useCustomSorting":true,
  "useWindowsDownloadFolder":false,
  "viewPreviews":true
}
EOF
if [ -n "$zoom" ]; then
  printf '{\n    "zoom": %d\n}\n' "$zoom" >"$config/zoom.json"
fi

# A USB card reader (sdb) with one partition, mounted on a folder.
sys="$tmp/sys"
mkdir -p "$sys/block" "$sys/dev/block"
: >"$tmp/mountinfo"
card() { # card N NAME
  local n=$1 name=$2 disk="sd$(printf "\\x$(printf %x $((97 + $1)))")"
  local major=8 minor=$((16 * n))
  local dir="devices/pci0000:00/0000:00:14.0/usb1/1-$n/1-$n:1.0/host$n/target$n:0:0/$n:0:0:0/block/$disk"
  mkdir -p "$sys/$dir/${disk}1" "$tmp/$name"
  echo 1 >"$sys/$dir/removable"
  echo "$major:$minor" >"$sys/$dir/dev"
  echo 1 >"$sys/$dir/${disk}1/partition"
  echo "$major:$((minor + 1))" >"$sys/$dir/${disk}1/dev"
  ln -s "../$dir" "$sys/block/$disk"
  ln -s "../../$dir" "$sys/dev/block/$major:$minor"
  ln -s "../../$dir/${disk}1" "$sys/dev/block/$major:$((minor + 1))"
  echo "$((100 + n)) 1 $major:$((minor + 1)) / $tmp/$name rw,nosuid,nodev,relatime shared:$((100 + n)) - vfat /dev/${disk}1 rw" \
    >>"$tmp/mountinfo"
}
card 1 KORT
if [ "$contents" = 1 ]; then
  onto() { python3 -m zipfile -e "$downloads/$1.zip" "$tmp/KORT/\$VRDTB/$2"; }
  onto Roda_rummet "01 - Roda_rummet - CA10231"
  onto Utvandrarna "02 - Utvandrarna - CA31876"
  onto Doktor_Glas "03 - Doktor_Glas - CA53418"
  mkdir -p "$tmp/KORT/\$VRDTB/Gamla anteckningar"
fi

# A name of its own, so that a copy of the program running on this machine
# does not count as a second copy.
program="$tmp/tellmo-screenshot"
cp "$build/app/tellmo" "$program"

# A virtual display of its own (the first free number); -noreset keeps it up
# when its last client goes.
mkdir -p "$(dirname "$out")"
screen="$(awk -v f="$scale" 'BEGIN { printf "%dx%d", 1600 * f, 1000 * f }')"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
holder=""
trap 'kill "$xvfb" $holder 2>/dev/null; wait "$xvfb" $holder 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }

# Another process holding a book file open makes the book unavailable.
if [ "$busy" = 1 ]; then
  sleep 600 <"$downloads/Kallocain.zip" &
  holder=$!
fi

# Swedish (or English) texts, dates and numbers: Qt takes the locale's name
# from LC_ALL even where the C library has no such locale.
case "$lang" in
  sv) locale=sv_SE.UTF-8 ;;
  en) locale=en_GB.UTF-8 ;;
  *) echo "unknown language: $lang (sv or en)" >&2; exit 2 ;;
esac

env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$tmp/runtime" DISPLAY=":$(cat "$tmp/display")" \
    TELLMO_MOUNTINFO="$tmp/mountinfo" TELLMO_SYSFS="$sys" TELLMO_DEV_DISK="$tmp/dev/disk" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/no-system-bus" \
    QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" LC_ALL="$locale" LANGUAGE="$lang" \
    QT_SCALE_FACTOR="$scale" ${palette:+TELLMO_PALETTE="$palette"} \
  dbus-run-session -- /usr/bin/python3 "$root/tests/atspi/tellmo_ui.py" "$program" \
    screenshot --books 5 --cards 1 --out "$out" --scale "$scale" $([ "$contents" = 1 ] && echo --card-contents)
