#!/usr/bin/env bash
# Builds the project and runs every test on Debian 13 (Qt 6.8), in a chroot:
#   bash scripts/test-debian13.sh [ctest args]
# The chroot is made once with debootstrap and kept in $TELLMO_DEBIAN13_CHROOT
# (default ~/.cache/tellmo-debian13), with the project's build inside it, so a
# later run only updates its packages and rebuilds what changed. Runs as root
# (debootstrap, chroot and mounts need it). The chroot's mounts, and any
# process a test left running in it, are gone when the script ends, however
# it ends. A run of every test that passes leaves the mark $cache/passed,
# which scripts/test.sh needs to run this suite. `package` in place of ctest
# arguments builds the .deb there instead (scripts/package.sh), installs it
# there, runs both programs' --version and removes it:
# build/packages/debian13/tellmo_<version>_amd64.deb.
# Each step prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${TELLMO_DEBIAN13_CHROOT:-$HOME/.cache/tellmo-debian13}
root=$cache/root
mirror=${TELLMO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
jobs=${TELLMO_JOBS:-6}
src=/src/tellmo

if [ "$(id -u)" -ne 0 ]; then
  echo "test-debian13.sh: runs as root (debootstrap, chroot, mounts)" >&2
  exit 1
fi

timed() {
  local step=$1 started=$SECONDS status=0
  shift
  "$@" || status=$?
  printf 'test-debian13: %-10s %5d s%s\n' "$step" $((SECONDS - started)) \
    "$([ "$status" -eq 0 ] || echo ", failed ($status)")" >&2
  return "$status"
}

make_chroot() {
  [ -f "$root/etc/debian_version" ] && return 0
  mkdir -p "$cache"
  rm -rf "$root.tmp"
  debootstrap --variant=minbase trixie "$root.tmp" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log" >&2; return 1; }
  cat >"$root.tmp/etc/apt/sources.list" <<EOF
deb $mirror trixie main
deb $mirror trixie-updates main
deb ${mirror%/debian}/debian-security trixie-security main
EOF
  mv "$root.tmp" "$root"
}

# Mounts in the order made; unmounted in reverse. /dev comes whole (FUSE,
# loop devices for exFAT cards, /dev/shm, ptys); /run and /tmp are the
# chroot's own; /proc is mounted by each command for its own processes.
mounted=()
mount_all() {
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" && mounted+=("$root/sys")
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
  mount -t tmpfs -o mode=755 tmpfs "$root/run" && mounted+=("$root/run")
  mkdir -p "$root/run/lock" "$root/run/user"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" && mounted+=("$root/tmp")
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

cleanup() {
  local status=$? p pid i m
  # Processes whose root is the chroot: what a failed or killed test left.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] || continue
    pid=${p#/proc/}
    kill -TERM "$pid" 2>/dev/null || true
  done
  sleep 0.5
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] || continue
    kill -KILL "${p#/proc/}" 2>/dev/null || true
  done
  # Mounts a test made inside (FUSE cards), deepest first, then ours.
  while read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done < <(awk -v r="$root/" 'index($5, r) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
           grep -v -x -F -e "$root/proc" -e "$root/sys" -e "$root/dev" -e "$root/run" -e "$root/tmp" || true)
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
  done
  if awk -v r="$root/" 'index($5, r) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "test-debian13: mounts left under $root" >&2
    status=1
  fi
  exit "$status"
}

# The working tree as it is (uncommitted changes too) and ../shared beside
# it; the build folders stay, for an incremental build. Files are compared by
# content and a changed one gets the time of the copy, so it is newer than
# anything built from its older self (its own time can be older than that).
copy_tree() {
  mkdir -p "$root$src"
  rsync -rlpD --checksum --delete --exclude=/build --exclude=/.git ./ "$root$src/"
  if [ -d ../shared ]; then
    rsync -rlpD --checksum --delete ../shared/ "$root/src/shared/"
  fi
}

# In namespaces of its own: the processes see only each other (Orca runs
# once per user, and root here is root on the machine too), and what the
# tests mount goes away with them. Its first process is bash, kept (not
# replaced by the command) to reap what the tests leave: an unreaped Orca
# would count as one still running.
in_chroot() {
  unshare --pid --fork --kill-child --mount --mount-proc="$root/proc" chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM="${TERM:-dumb}" TELLMO_JOBS="$jobs" bash -c "cd $src && { $1; }; status=\$?; exit \$status" bash "${@:2}"
}

packages() {
  in_chroot 'bash scripts/install-deps.sh'
}

build() {
  in_chroot 'cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELLMO_WERROR=ON >/dev/null &&
             cmake --build build/tests --parallel "$TELLMO_JOBS"'
}

tests() {
  in_chroot 'cd build/tests && ctest --output-on-failure --parallel "$TELLMO_JOBS" "$@"' "$@"
}

package() {
  in_chroot 'bash scripts/package.sh'
  # The package installs there, its programs answer, and it goes again.
  in_chroot 'export DEBIAN_FRONTEND=noninteractive &&
             apt-get install -y -qq ./build/packages/tellmo_*.deb >/dev/null &&
             tellmo --version && tellmo-cli --version &&
             apt-get remove -y -qq tellmo >/dev/null && ! dpkg -s tellmo >/dev/null 2>&1'
  mkdir -p build/packages/debian13
  rm -f build/packages/debian13/tellmo_*.deb
  cp "$root$src"/build/packages/tellmo_*.deb build/packages/debian13/
}

started=$SECONDS
bash scripts/install-deps.sh debootstrap rsync
timed chroot make_chroot
trap cleanup EXIT
mount_all
timed copy copy_tree
timed packages packages
if [ "${1:-}" = package ]; then
  timed package package
else
  # The mark that scripts/test.sh looks for: every test passed here last time.
  # A run of some tests (ctest arguments) leaves it as it is.
  [ $# -gt 0 ] || rm -f "$cache/passed"
  timed build build
  timed tests tests "$@"
  [ $# -gt 0 ] || date -u +%FT%TZ >"$cache/passed"
fi
printf 'test-debian13: %-10s %5d s\n' total $((SECONDS - started)) >&2
