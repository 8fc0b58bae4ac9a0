#!/usr/bin/env bash
# Checks the layout of C++ code against .clang-format (clang-format 14).
#
#   bash scripts/check-format.sh [BASE]   the lines that the working tree adds
#                                         against BASE (committed or not, new
#                                         files included); BASE defaults to the
#                                         fork point from main, else HEAD
#   bash scripts/check-format.sh --all    every .cpp and .h file of the tree
#
# Prints what clang-format would make of each line that is not laid out as
# the house lays it out, and how to fix it; exits 1 when there is any such
# line, 2 when it cannot check. CLANG_FORMAT names the program to use.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
      clang_format=$candidate
      break
    fi
  done
fi
if [ -z "$clang_format" ] || ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format: no clang-format found (apt-get install clang-format-14)" >&2
  exit 2
fi
version=$("$clang_format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "check-format: warning: $clang_format is version ${version:-unknown}; the layout is that of clang-format 14" >&2
fi

all=0
base=
case "${1:-}" in
  -h | --help) usage ;;
  --all) all=1 ;;
  "") ;;
  -*) usage ;;
  *) base=$1 ;;
esac
[ $# -le 1 ] || usage

is_source() {
  case "$1" in
    *.cpp | *.h) return 0 ;;
    *) return 1 ;;
  esac
}

# check FILE [LINES...]: prints the diff clang-format would make to FILE
# (within the LINES ranges "first:last" when given); true when there is none.
check() {
  local file=$1
  shift
  local args=()
  local range
  for range in "$@"; do
    args+=("--lines=$range")
  done
  local formatted
  if ! formatted=$("$clang_format" --style=file "${args[@]}" "$file"); then
    echo "check-format: $clang_format failed on $file" >&2
    return 1
  fi
  diff -u --label "$file" --label "$file (formatted)" "$file" - <<<"$formatted"
}

bad_files=()
if [ $all = 1 ]; then
  while IFS= read -r file; do
    if is_source "$file" && [ -f "$file" ] && ! check "$file"; then
      bad_files+=("$file")
    fi
  done < <(git ls-files)
  if [ ${#bad_files[@]} -eq 0 ]; then
    echo "check-format: every .cpp and .h file is formatted"
    exit 0
  fi
  echo
  echo "check-format: ${#bad_files[@]} files are not formatted; to format them:"
  echo "  $clang_format -i ${bad_files[*]}"
  exit 1
fi

if [ -z "$base" ]; then
  if git rev-parse --verify -q main >/dev/null && base=$(git merge-base HEAD main 2>/dev/null); then
    :
  else
    base=HEAD
  fi
fi
git rev-parse --verify -q "$base^{commit}" >/dev/null || {
  echo "check-format: no such revision: $base" >&2
  exit 2
}

# The added lines of each changed file, as "first:last" ranges.
declare -A ranges=()
file=
while IFS= read -r line; do
  case "$line" in
    "+++ b/"*) file=${line#+++ b/} ;;
    "+++ "*) file= ;;
    "@@ "*)
      [ -n "$file" ] || continue
      added=${line#*+}
      added=${added%% @@*}
      first=${added%,*}
      count=1
      [ "$added" = "$first" ] || count=${added#*,}
      [ "$count" -gt 0 ] || continue
      ranges[$file]+=" $first:$((first + count - 1))"
      ;;
  esac
done < <(git diff -U0 --no-color --no-ext-diff --diff-filter=d "$base" -- '*.cpp' '*.h')
# Files that git does not know yet are added whole.
while IFS= read -r file; do
  if is_source "$file" && [ -s "$file" ]; then
    ranges[$file]=" 1:$(wc -l <"$file")"
  fi
done < <(git ls-files --others --exclude-standard)

for file in $(printf '%s\n' "${!ranges[@]}" | sort); do
  # shellcheck disable=SC2086 # the ranges are words
  if ! check "$file" ${ranges[$file]}; then
    bad_files+=("$file")
  fi
done
if [ ${#bad_files[@]} -eq 0 ]; then
  echo "check-format: the lines added since $(git rev-parse --short "$base") are formatted (${#ranges[@]} files)"
  exit 0
fi
echo
echo "check-format: lines added since $(git rev-parse --short "$base") are not formatted in ${#bad_files[@]} files."
echo "To format just those lines (git add what you changed first):"
echo "  git clang-format --binary $clang_format $(git rev-parse --short "$base")"
echo "or, for each file, with the ranges above:"
for file in "${bad_files[@]}"; do
  args=
  for range in ${ranges[$file]}; do
    args+=" --lines=$range"
  done
  echo "  $clang_format -i$args $file"
done
exit 1
