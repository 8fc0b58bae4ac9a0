#!/usr/bin/env bash
# Builds and runs one libFuzzer target:
#   bash scripts/fuzz.sh --list             the targets, one per line
#   bash scripts/fuzz.sh NAME [SECONDS]     build fuzz_NAME in build/fuzz (clang) and run it
#                                           for SECONDS (default 60)
# The corpus lives outside the tree, in ${TELLMO_FUZZ_CORPUS:-~/.cache/tellmo-fuzz}/NAME,
# seeded from ../shared/daisy-samples and generated inputs when empty; crash
# artefacts go to NAME-crashes/ beside it. TELLMO_FUZZ_JOBS and
# TELLMO_FUZZ_WORKERS pass -jobs and -workers to libFuzzer (each job runs
# SECONDS); TELLMO_SHARED_DIR names the folder holding daisy-samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

targets() {
  for f in fuzz/fuzz_*.cpp; do
    f=${f#fuzz/fuzz_}
    echo "${f%.cpp}"
  done
}

usage() {
  echo "usage: $0 --list | NAME [SECONDS]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
if [ "$1" = "--list" ]; then
  targets
  exit 0
fi
name=$1
seconds=${2:-60}
targets | grep -x -- "$name" >/dev/null || { echo "no fuzz target named '$name'; $0 --list names them" >&2; exit 2; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage

bash scripts/install-deps.sh

# --- Build -----------------------------------------------------------------
build=build/fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTELLMO_FUZZ=ON -DTELLMO_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target "fuzz_$name" --parallel "${TELLMO_FUZZ_BUILD_JOBS:-$(nproc)}"
fuzzer=$root/$build/fuzz/fuzz_$name

# --- Corpus ----------------------------------------------------------------
base=${TELLMO_FUZZ_CORPUS:-$HOME/.cache/tellmo-fuzz}
corpus=$base/$name
crashes=$base/$name-crashes
logs=$base/$name-logs
mkdir -p "$corpus" "$crashes" "$logs"
samples=${TELLMO_SHARED_DIR:-$root/../shared}/daisy-samples/books
python=/usr/bin/python3
work=$(mktemp -d)
scratch=
trap 'rm -rf "$work" ${scratch:+"$scratch"}' EXIT

# A small book made here, so that every corpus has seeds without the samples.
minimal_book() {
  "$python" - "$1" <<'EOF'
import sys, zipfile
smil = '''<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE smil PUBLIC "-//W3C//DTD SMIL 1.0//EN" "http://www.w3.org/TR/REC-smil/SMIL10.dtd">
<smil><head>
<meta name="dc:identifier" content="urn:isbn:9789113084541"/>
<meta name="dc:title" content="Tr&auml;dg&aring;rden"/>
</head><body><ref src="a.smil" title="Ett"/></body></smil>
'''
ncc = '''<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Tr&auml;dg&aring;rden</title>
<meta name="dc:creator" content="Anna Ek"/><meta name="ncc:narrator" content="Per Ek"/>
<meta name="ncc:revisionDate" content="2021-03-04"/><meta name="dc:description" content="Om &lt;tr&auml;d&gt;">
</head><body><h1 class="title" id="h1"><a href="a.smil#t1">Ett</a></h1></body></html>
'''
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('master.smil', smil)
    z.writestr('ncc.html', ncc)
    z.writestr('a.smil', '<smil><body><par id="t1"/></body></smil>')
    z.writestr('ljud/a.mp3', b'\xff\xfb' + bytes(4000))
EOF
}

sample_dirs() {
  [ -d "$samples" ] || return 0
  for d in "$samples"/*/; do [ -d "$d" ] && echo "${d%/}"; done
}

seed_book_reader() {
  minimal_book "$corpus/minimal.zip"
  local d n i=0
  while read -r d; do
    n=$(basename "$d")
    (cd "$d" && zip -r -q -X "$corpus/$n.zip" .)
    # A few in Deflate64, in a folder of their own and stored.
    if [ $i -lt 3 ]; then
      (cd "$d" && 7zz a -tzip -mm=Deflate64 "$corpus/$n-deflate64.zip" ./* >/dev/null)
      (cd "$d/.." && zip -r -q -X "$corpus/$n-in-folder.zip" "$n")
      (cd "$d" && zip -r -q -X -0 "$corpus/$n-stored.zip" .)
    fi
    i=$((i + 1))
  done < <(sample_dirs)
}

seed_book_xml() {
  minimal_book "$work/minimal.zip"
  (cd "$corpus" && unzip -q -o "$work/minimal.zip" master.smil ncc.html && mv master.smil minimal-master.smil &&
    mv ncc.html minimal-ncc.html)
  local d n f
  while read -r d; do
    n=$(basename "$d")
    for f in master.smil ncc.html; do
      [ -f "$d/$f" ] && cp "$d/$f" "$corpus/$n-$f"
    done
  done < <(sample_dirs)
}

seed_settings_reader() {
  "$python" - "$corpus" <<'EOF'
import os, sys
out = sys.argv[1]
members = ('  "downloadFolder":"/srv/b\u00f6cker",\r\n  "serialNo":"{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}",\r\n'
           '  "autoEject":true,\r\n  "startWithWindows":false,\r\n  "strictLook":true,\r\n'
           '  "useCustomSorting":false,\r\n  "useWindowsDownloadFolder":false,\r\n  "viewPreviews":true\r\n')
text = '{\r\n' + members + '}'
seeds = {
    'cp1252.conf': text.encode('cp1252'),
    'utf8-bom.conf': b'\xef\xbb\xbf' + text.replace('b\u00f6cker', '\u0431\u0443\u043a').encode('utf-8'),
    'utf16le-bom.conf': b'\xff\xfe' + text.encode('utf-16-le'),
    'utf16be-bom.conf': b'\xfe\xff' + text.encode('utf-16-be'),
    'empty-object.conf': b'{}',
    'nulls.conf': b'{"serialNo":null,"autoEject":null,"downloadFolder":null}',
    'wrong-kinds.conf': b'{"serialNo":12,"autoEject":"ja","downloadFolder":[1,2],"VIEWPREVIEWS":false}',
    'escapes.conf': b'{"downloadFolder":"rel/../a\\\\b\\t\\u00e5\\ud83d\\ude00","serialno":"{0123abcd-4567-89ef-0a1b-2c3d4e5f6789}"}',
    'broken.conf': b'{"autoEject":tru',
    'array.conf': b'[true]',
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
EOF
}

# The format and conversions targets read their numbers from the end of an
# input and their texts from its start: each seed is a text and a tail.
seed_texts() {
  "$python" - "$corpus" "$@" <<'EOF'
import os, sys
out, texts = sys.argv[1], sys.argv[2:]
tails = [bytes(range(16)), b'\xff' * 16, b'\x03\x01\x02\x00\x05\x00\x00\x00\x2a\x00\x00\x00\x07\x80\x01\x04']
for i, text in enumerate(texts):
    with open(os.path.join(out, 'seed-%02d' % i), 'wb') as f:
        f.write(text.encode('utf-8') + tails[i % len(tails)])
EOF
}

seed_format() {
  seed_texts '%s' '%.2d - ' '%1:-7.7s' '%.1f %s' '%x %X %d' '%%' '%0:s%1:s%0:s' '%-20s|%20s' '%.65535d' \
    'Load settings, using defaults: %s' '%s%s - %s' '%5.3f' 'utan direktiv'
}

seed_conversions() {
  seed_texts '12:30' '1,5' '1.5' '1d2h30m10s' '2h 30m' '45m' '2:30' 'now' 'igår' 'next week' \
    '2024-05-01 12:00' '01/05/2024 12:30:15.250 PM' '12.5.24' '23:59:59,999' 'aGVsbG8gdsOkcmxk' \
    'YQ==\n' '  ' '-3' '9999999999h'
}

seed_mount_table() {
  [ -r /proc/self/mountinfo ] && cp /proc/self/mountinfo "$corpus/host-mountinfo"
  [ -r /proc/swaps ] && cp /proc/swaps "$corpus/host-swaps"
  printf '%s\n' \
    '36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue' \
    '100 29 8:17 / /media/anna/KORT\040MED\134NAMN rw,nosuid,nodev shared:50 - vfat /dev/sdb1 rw,uid=1000' \
    '101 29 0:52 / /tmp/fusefat/mnt/ rw,nosuid - fuse.fusefat /dev/loop0 rw' > "$corpus/lines"
  printf '%s\n' 'Filename				Type		Size		Used		Priority' \
    '/dev/sdb2                               partition	2097148		0		-2' \
    '/swap\040file                               file		1048572		0		-3' > "$corpus/swaps"
}

seed_card_names() {
  seed_texts 'Boken - CA12345' 'a"b*c/d:e<f>g?h\i|j' '..' 'Boken. . .' \
    "$(printf 'x%.0s' {1..300}).mp3" "Tr$(printf '\xc3\xa4')dg$(printf '\xc3\xa5')rden" '/media/KORT/'
}

seed_deflate64() {
  local d n
  mkdir -p "$work/files"
  while read -r d; do
    n=$(basename "$d")
    for f in "$d"/*; do cp "$f" "$work/files/$n-$(basename "$f")"; done
  done < <(sample_dirs)
  "$python" - "$work/files" <<'EOF'
import os, random, sys
out = sys.argv[1]
rnd = random.Random(7)
words = ['och', 'det', 'boken', 'kapitel', 'sidan', 'ljud', 'efter', 'mycket']
text = ''.join('Rad %d: %s.\n' % (i, ' '.join(rnd.choice(words) for _ in range(8))) for i in range(4000))
open(os.path.join(out, 'text.txt'), 'w').write(text)
block = bytes(rnd.randrange(256) for _ in range(64 * 1024))
open(os.path.join(out, 'far-repeats.bin'), 'wb').write(block * 3)
open(os.path.join(out, 'zeros.bin'), 'wb').write(bytes(300000))
open(os.path.join(out, 'random.bin'), 'wb').write(bytes(rnd.randrange(256) for _ in range(5000)))
open(os.path.join(out, 'tiny.txt'), 'w').write('a')
EOF
  (cd "$work/files" && 7zz a -tzip -mm=Deflate64 "$work/deflate64.zip" ./* >/dev/null)
  # The raw stream of each entry: the bytes after its local header.
  "$python" - "$work/deflate64.zip" "$corpus" <<'EOF'
import os, struct, sys, zipfile
archive, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z, open(archive, 'rb') as f:
    for info in z.infolist():
        if info.compress_type != 9 or info.compress_size == 0:
            continue
        f.seek(info.header_offset)
        header = f.read(30)
        name_length, extra_length = struct.unpack('<HH', header[26:30])
        f.seek(info.header_offset + 30 + name_length + extra_length)
        with open(os.path.join(out, os.path.basename(info.filename) + '.deflate64'), 'wb') as o:
            o.write(f.read(info.compress_size))
EOF
}

if [ -z "$(ls -A "$corpus")" ]; then
  echo "Seeding $corpus" >&2
  "seed_$name"
fi

# --- Run -------------------------------------------------------------------
options=(-rss_limit_mb=512 -timeout=5 -max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1)
[ -n "${TELLMO_FUZZ_JOBS:-}" ] && options+=(-jobs="$TELLMO_FUZZ_JOBS")
[ -n "${TELLMO_FUZZ_WORKERS:-}" ] && options+=(-workers="$TELLMO_FUZZ_WORKERS")
# Targets write each input to a file (and the settings store syncs what it
# writes): in memory that costs little.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/tellmo-fuzz.XXXXXX)
  export TMPDIR=$scratch
fi
# A smaller quarantine of freed memory than AddressSanitizer's 256 MB keeps
# -rss_limit_mb a measure of what the code itself holds.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
log=$logs/run.log
rm -f "$logs"/fuzz-*.log
stamp=$work/start
touch "$stamp"
set +e
# libFuzzer writes the logs of -jobs into the current folder.
(cd "$logs" && "$fuzzer" "${options[@]}" "$corpus") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

# One more pass over the corpus, without fuzzing, gives the final coverage.
final=$("$fuzzer" -runs=0 -rss_limit_mb=512 -timeout=5 "$corpus" 2>&1 | grep -E 'INITED|DONE' | tail -1 || true)
# The run's output holds the final statistics of each job (libFuzzer copies
# the jobs' logs into it as they end).
executions=$({ grep -E '^stat::number_of_executed_units' "$log" || true; } | awk '{s += $2} END {print s + 0}')
rate=$({ grep -E '^stat::average_exec_per_sec' "$log" || true; } | awk '{print $2}' | paste -sd+)
echo
echo "== fuzz_$name: $seconds s"
echo "executions: $executions${rate:+ ($rate per second)}"
echo "corpus:     $(find "$corpus" -type f | wc -l) files, $(du -sh "$corpus" | cut -f1) in $corpus"
echo "coverage:   $(echo "$final" | grep -oE 'cov: [0-9]+' | awk '{print $2}') edges, $(echo "$final" | grep -oE 'ft: [0-9]+' | awk '{print $2}') features"
found=$(find "$crashes" -type f -newer "$stamp")
if [ -n "$found" ]; then
  echo "findings (keep each as tests/fuzz-cases/$name/<what-it-did>):"
  echo "$found" | sed 's/^/  /'
else
  echo "findings:   none"
fi
exit "$status"
