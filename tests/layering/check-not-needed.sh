#!/bin/bash
# check-not-needed.sh LIBRARY FILE...: fails, naming each file, when the
# dynamic section of a FILE lists LIBRARY (a prefix such as libQt6Widgets)
# among the shared libraries it needs. readelf -d reads what the loader
# will load, whatever the build files say.
set -u
library=$1
shift
status=0
for file in "$@"; do
  if ! needed=$(readelf -d "$file" 2>&1); then
    echo "cannot read $file: $needed"
    status=1
    continue
  fi
  if grep -q "NEEDED.*\[$library" <<<"$needed"; then
    echo "$file needs $library:"
    grep "NEEDED.*\[$library" <<<"$needed"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$# files, none needs $library"
exit $status
