#!/usr/bin/env bash
# Builds the Debian package build/packages/tellmo_<version>_amd64.deb:
#   bash scripts/package.sh
# for the release it runs on; `bash scripts/package.sh debian13` builds the
# one for Debian 13 in the chroot of scripts/test-debian13.sh, as
# build/packages/debian13/tellmo_<version>_amd64.deb.
# An optimised build in build/packages/build, installed under /usr and packed
# by CPack; then the package's desktop entry and AppStream metainfo are
# validated and lintian reads the package. Ends with the package's size and
# lintian's summary; fails when a check reports an error.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = debian13 ]; then
  exec bash scripts/test-debian13.sh package
fi
bash scripts/install-deps.sh dpkg-dev file lintian
out=build/packages
build=$out/build
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Debian's own compiler and linker flags with every hardening feature:
# fortified libc calls, stack protector, read-only relocations bound at start.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
# Qt loads its SVG plugins (the images of icon themes) instead of linking
# them, so dpkg-shlibdeps does not see them: Debian 13 keeps them apart from
# the library (qt6-svg-plugins), Debian 12 in it (libqt6svg6, a dependency already).
depends=""
svg_plugins=$(dpkg-query -S '*/qt6/plugins/iconengines/libqsvgicon.so' 2>/dev/null | cut -d: -f1 | head -1)
if [ -n "$svg_plugins" ] && [ "$svg_plugins" != libqt6svg6 ]; then
  depends=$svg_plugins
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELLMO_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCPACK_DEBIAN_PACKAGE_DEPENDS="$depends" >/dev/null
cmake --build "$build" --parallel "${TELLMO_JOBS:-$(nproc)}"
rm -f "$out"/tellmo_*.deb
(cd "$build" && cpack -G DEB -B "$PWD/cpack" >/dev/null)
mv "$build"/cpack/tellmo_*.deb "$out/"
deb=$(ls "$out"/tellmo_*.deb)

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/tellmo.desktop"
appstreamcli validate --no-net --explain "$tree"/usr/share/metainfo/*.metainfo.xml
# lintian's own exit status counts warnings under some profiles; errors fail.
lintian_out=$(lintian --info "$deb" 2>&1 || true)
printf '%s\n' "$lintian_out"
errors=$(grep -c '^E: ' <<<"$lintian_out" || true)
warnings=$(grep -c '^W: ' <<<"$lintian_out" || true)

echo
echo "package:  $deb"
echo "size:     $(stat -c %s "$deb") bytes (installed: $(dpkg-deb -f "$deb" Installed-Size) KiB)"
echo "depends:  $(dpkg-deb -f "$deb" Depends)"
echo "lintian:  $errors errors, $warnings warnings"
[ "$errors" -eq 0 ]
