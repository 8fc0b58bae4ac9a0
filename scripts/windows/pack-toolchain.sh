#!/usr/bin/env bash
# Packs the built Windows toolchain into one archive, for another machine
# (or this one after its cache is gone) to unpack instead of building it:
#
#   bash scripts/windows/pack-toolchain.sh [FOLDER]
#
# The toolchain is $TELLMO_WINDOWS_TOOLCHAIN (default ~/.cache/tellmo-windows),
# as scripts/windows/build-toolchain.sh built it: Qt for Windows
# (qt6-mingw/), Qt's host tools of the same version (qt6-host/, when the
# recipe builds them), the cross-built libraries (prefix/) and STAMP; the
# sources and build folders stay out. The archive is
# tellmo-windows-toolchain-<stamp>.tar.gz, named by the stamp of the recipe
# (versions and options, scripts/windows/build-toolchain.sh --stamp), in
# FOLDER (default build/windows/toolchain/). scripts/build-windows.sh
# unpacks an archive of its own stamp from ../shared/windows/toolchain/ or
# from build/windows/toolchain/.
set -euo pipefail
cd "$(dirname "$0")/../.."
toolchain=${TELLMO_WINDOWS_TOOLCHAIN:-$HOME/.cache/tellmo-windows}
out=${1:-build/windows/toolchain}
started=$SECONDS

stamp=$(bash scripts/windows/build-toolchain.sh --stamp)
if [ "$(cat "$toolchain/STAMP" 2>/dev/null)" != "$stamp" ]; then
  echo "pack-toolchain: $toolchain holds no toolchain of this recipe ($stamp);" \
       "bash scripts/windows/build-toolchain.sh builds it" >&2
  exit 1
fi
parts=(STAMP prefix qt6-mingw)
[ -d "$toolchain/qt6-host" ] && parts+=(qt6-host)
mkdir -p "$out"
out=$(cd "$out" && pwd)
archive=$out/tellmo-windows-toolchain-$stamp.tar.gz
# Written beside, then renamed: a reader never finds half an archive.
tar -C "$toolchain" -czf "$archive.part" "${parts[@]}"
mv "$archive.part" "$archive"
echo "pack-toolchain: $archive ($(du -h "$archive" | cut -f1), $((SECONDS - started)) s)" >&2
