#!/usr/bin/env bash
# check-format-script.sh SOURCE SCRATCH: builds a small repository in
# SCRATCH with SOURCE's .clang-format and scripts/check-format.sh, and checks
# what the script says about changes of each kind. Skips (77) without
# clang-format.
set -u
source_dir=$1
scratch=$2
command -v clang-format-14 >/dev/null 2>&1 || command -v clang-format >/dev/null 2>&1 || {
  echo "SKIP: no clang-format"
  exit 77
}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

formatted='int Sum(int AFirst, int ASecond)
{
    return AFirst + ASecond;
}
'
# An old line laid out otherwise: a change that leaves it alone passes.
old_unformatted='int Twice(int AValue) { return   2*AValue; }
'

# fresh: a repository whose first commit holds one formatted file and one
# with an old unformatted line.
fresh() {
  rm -rf "$scratch"
  mkdir -p "$scratch/scripts"
  cp "$source_dir/.clang-format" "$scratch/"
  cp "$source_dir/scripts/check-format.sh" "$scratch/scripts/"
  cd "$scratch" || exit 1
  git init -q -b main .
  git config user.email check@example.invalid
  git config user.name check
  printf '%s' "$formatted" >Sum.cpp
  printf '%s' "$old_unformatted" >Twice.cpp
  git add -A
  git commit -qm base
}

# expect NAME STATUS PATTERN ARGS...: runs the script with ARGS and checks
# its exit status and that its output matches PATTERN (none: "").
expect() {
  local name=$1 status=$2 pattern=$3
  shift 3
  local out rc
  out=$(bash scripts/check-format.sh "$@" 2>&1)
  rc=$?
  [ "$rc" -eq "$status" ] || fail "$name: exit $rc, not $status; output:"$'\n'"$out"
  if [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"$out"; then
    fail "$name: output lacks /$pattern/:"$'\n'"$out"
  fi
}

# The cases: what the change does, then the expected status and output.
fresh
expect "nothing changed" 0 "are formatted"
expect "the whole tree holds an old unformatted line" 1 "^-int Twice.*return   2\*AValue" --all
expect "--all says how to fix" 1 "clang-format[-0-9]* -i Twice.cpp" --all

fresh
printf '\nint Three()\n{\n    return 3;\n}\n' >>Sum.cpp
expect "a formatted addition beside an old unformatted file" 0 "are formatted"

fresh
printf '\nint   Three( ) {return 3;}\n' >>Sum.cpp
expect "an unformatted addition, not committed" 1 "^\+int Three\(\)"
expect "the fix names the added lines" 1 "-i --lines=5:6 Sum.cpp"

fresh
git checkout -q -b work
printf '\nint   Three( ) {return 3;}\n' >>Sum.cpp
git commit -qam "three"
expect "an unformatted addition, committed, against the fork point" 1 "^-int   Three"
expect "against the commit itself" 0 "are formatted" HEAD

fresh
printf 'int   Four( ) {return 4;}\n' >New.h
expect "a new file git does not know yet" 1 "^-int   Four"

fresh
printf '%s' "$old_unformatted" | sed 's/Twice/Thrice/' >>Twice.cpp
sed -i '1d' Twice.cpp
expect "an old unformatted line removed, a new one added" 1 "^-int Thrice"

fresh
git rm -q Twice.cpp
expect "a file removed" 0 "are formatted"

fresh
expect "an unknown revision" 2 "no such revision" no-such-revision

if [ $failures -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
