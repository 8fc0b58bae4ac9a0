#!/usr/bin/env bash
# Builds, once, what the Windows build of the program links: Qt's base
# modules (Core, Gui, Widgets, Network, Sql with SQLite, Test, and the
# Windows platform plugin), SQLite, libzip and libxml2, each from Debian's
# source package, cross-compiled with mingw-w64 (zlib is Debian's own mingw
# build, libz-mingw-w64-dev).
#
#   bash scripts/windows/build-toolchain.sh [FOLDER]
#   bash scripts/windows/build-toolchain.sh --stamp   # the recipe's stamp
#
# FOLDER (default $TELLMO_WINDOWS_TOOLCHAIN, else ~/.cache/tellmo-windows)
# receives src/ (the sources), build/ (build folders and logs), prefix/
# (SQLite, libzip, libxml2, libdeflate), qt6-mingw/ (Qt for Windows),
# qt6-host/ (Qt's tools of the same version for this machine: moc, rcc,
# uic, ...) and STAMP (the recipe it was built by). A step whose result is
# already there is skipped, so a later run costs seconds.
#
# Qt is 6.8 from Debian 13's source package (a deb-src entry for trixie
# alone is added to apt's sources: no binary package of Debian 13 comes with
# it), its host tools built from the same source. TELLMO_WINDOWS_QT=6.4
# builds the earlier recipe: Qt 6.4.2 of Debian 12, with Debian's own host
# tools (qt6-base-dev-tools). Needs the packages of
# `scripts/install-deps.sh windows`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
only_stamp=0
if [ "${1:-}" = --stamp ]; then
  only_stamp=1
  shift
fi
root=${1:-${TELLMO_WINDOWS_TOOLCHAIN:-$HOME/.cache/tellmo-windows}}
src=$root/src build=$root/build prefix=$root/prefix qt=$root/qt6-mingw qt_host=$root/qt6-host
toolchain=$here/../../cmake/mingw-w64.cmake
jobs=${TELLMO_WINDOWS_JOBS:-2}
mingw_cc=x86_64-w64-mingw32-gcc-posix

# Versions of the source packages: Debian 12's, Qt 6.8 Debian 13's.
case ${TELLMO_WINDOWS_QT:-6.8} in
  6.8) qt_source=qt6-base=6.8.2+dfsg-9+deb13u2 qt_version=6.8.2 qt_host_tools=built
       uia_headers_source=mingw-w64=12.0.0-5 ;;
  6.4) qt_source=qt6-base=6.4.2+dfsg-10 qt_version=6.4.2 qt_host_tools=debian uia_headers_source= ;;
  *) echo "TELLMO_WINDOWS_QT is 6.8 or 6.4" >&2; exit 2 ;;
esac
qt_folder=qt6-base-$qt_version+dfsg
sqlite_source=sqlite3=3.40.1-2+deb12u2
libzip_source=libzip=1.7.3-1
libxml2_source=libxml2=2.9.14+dfsg-1.3~deb12u6
libdeflate_source=libdeflate=1.14-1

# The configure options of Qt for Windows: shared libraries, no OpenGL, no
# D-Bus, TLS through the system's schannel, SQLite from prefix/.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  # No bill of materials (Qt 6.8): it reads license files the Debian tarball lacks.
  -DQT_GENERATE_SBOM=OFF
  # Debian 12's mingw-w64 (gcc 12) stops with an internal error in its SEH
  # unwind tables on code built with -fstack-clash-protection (Qt 6.8 asks for it).
  -DFEATURE_stack_clash_protection=OFF
  # Its -fstack-protector-strong calls into gcc's libssp, which mingw-w64's
  # runtime of Debian 12 does not hold: linked after Windows' own libraries.
  "-DCMAKE_CXX_STANDARD_LIBRARIES=-lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32 -lssp"
  "-DCMAKE_C_STANDARD_LIBRARIES=-lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32 -lssp"
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_icu=OFF -DFEATURE_androiddeployqt=OFF
  -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF -DFEATURE_system_textmarkdownreader=OFF
  -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON -DFEATURE_sql_odbc=OFF
  -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF
)
# Qt for this machine, for its tools alone: Core and the tools, no GUI.
qt_host_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_gui=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_testlib=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF
  -DFEATURE_androiddeployqt=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF
)

# The recipe: the versions, the options and the steps (the functions'
# bodies, without their comments) and the compiler; its stamp names the
# toolchain it gives (STAMP, and the archive of scripts/windows/pack-toolchain.sh).
recipe() {
  declare -p qt_source qt_version qt_host_tools uia_headers_source sqlite_source libzip_source libxml2_source libdeflate_source \
    qt_options qt_host_options
  declare -f build_sqlite build_libzip build_libxml2 build_libdeflate prepare_qt_source build_qt_host \
    configure_qt build_qt
  $mingw_cc -dumpversion 2>/dev/null || true
  dpkg-query -W -f='${Version}\n' gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev 2>/dev/null || true
}
stamp() { echo "qt$qt_version-$(recipe | sha256sum | cut -c1-12)"; }


step() {
  local name=$1 started=$SECONDS
  shift
  "$@"
  printf 'toolchain: %-18s %5d s\n' "$name" $((SECONDS - started)) | tee -a "$build/steps.txt" >&2
}

# apt's source entry for Debian 13, for source packages alone.
trixie_sources=/etc/apt/sources.list.d/tellmo-trixie-src.sources
add_trixie_sources() {
  [ -f "$trixie_sources" ] || grep -qs '^Suites:.*trixie' /etc/apt/sources.list.d/*.sources || {
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    printf '%s\n' '# Source packages of Debian 13 alone (Qt for the Windows build): Types is deb-src only,' \
      '# so no binary package of Debian 13 can come from here.' \
      'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: trixie' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $sudo tee "$trixie_sources" >/dev/null
    $sudo apt-get update -qq
  }
}

fetch() { # fetch <package=version> <folder it unpacks to>
  [ -d "$src/$2" ] && return
  if ! ls /var/lib/apt/lists/*_source_Sources* >/dev/null 2>&1; then
    apt-get update -qq
  fi
  if [[ $1 == *deb13* ]]; then
    add_trixie_sources
  fi
  (cd "$src" && apt-get source -q "$1" >"$build/fetch-${1%%=*}.log" 2>&1) ||
    { echo "apt-get source $1 failed, see $build/fetch-${1%%=*}.log" >&2; return 1; }
}

common_cmake=(-G Ninja --toolchain "$toolchain" -DTELLMO_WINDOWS_PREFIXES="$prefix"
              -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON)

build_sqlite() {
  [ -f "$prefix/lib/libsqlite3.dll.a" ] && return
  fetch "$sqlite_source" sqlite3-3.40.1
  # The single-file amalgamation is generated by a native configure (tclsh).
  local b=$build/sqlite
  mkdir -p "$b/amalgamation" "$prefix"/{bin,include,lib/pkgconfig}
  (cd "$b/amalgamation" && { [ -f Makefile ] || "$src/sqlite3-3.40.1/configure" --disable-tcl >"$b/configure.log" 2>&1; } &&
     nice -n 19 make -s sqlite3.c >"$b/make.log" 2>&1)
  local flags=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_RTREE
               -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_DEFAULT_FOREIGN_KEYS=1)
  nice -n 19 $mingw_cc "${flags[@]}" '-DSQLITE_API=__declspec(dllexport)' -shared "$b/amalgamation/sqlite3.c" \
    -o "$prefix/bin/libsqlite3-0.dll" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
  cp "$b/amalgamation/sqlite3.h" "$b/amalgamation/sqlite3ext.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: SQLite
Description: SQL database engine
Version: $(cat "$src/sqlite3-3.40.1/VERSION")
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
}

build_libzip() {
  [ -f "$prefix/lib/libzip.dll.a" ] && return
  fetch "$libzip_source" libzip-1.7.3
  cmake -S "$src/libzip-1.7.3" -B "$build/libzip" "${common_cmake[@]}" \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >"$build/libzip.log" 2>&1
  nice -n 19 cmake --build "$build/libzip" --parallel "$jobs" --target install >>"$build/libzip.log" 2>&1
}

build_libxml2() {
  [ -f "$prefix/lib/libxml2.dll.a" ] && return
  fetch "$libxml2_source" libxml2-2.9.14+dfsg
  cmake -S "$src/libxml2-2.9.14+dfsg" -B "$build/libxml2" "${common_cmake[@]}" \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ICONV=OFF \
    -DLIBXML2_WITH_ZLIB=ON -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_DOCB=OFF >"$build/libxml2.log" 2>&1
  nice -n 19 cmake --build "$build/libxml2" --parallel "$jobs" --target install >>"$build/libxml2.log" 2>&1
}

# libdeflate (its CRC-32) as a static library: its few sources compiled
# directly, as its own makefile would, so the program needs no further DLL.
build_libdeflate() {
  [ -f "$prefix/lib/libdeflate.a" ] && return
  fetch "$libdeflate_source" libdeflate-1.14
  local d=$src/libdeflate-1.14 b=$build/libdeflate
  rm -rf "$b"
  mkdir -p "$b" "$prefix"/{include,lib/pkgconfig}
  local c
  for c in "$d"/lib/*.c "$d"/lib/x86/*.c; do
    nice -n 19 $mingw_cc -O2 -std=c99 -fvisibility=hidden -DBUILDING_LIBDEFLATE -I"$d" \
      -c "$c" -o "$b/$(basename "${c%.c}").o"
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libdeflate.a" "$b"/*.o
  cp "$d/libdeflate.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<PC
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: libdeflate
Description: Fast implementation of DEFLATE, zlib and gzip, with CRC-32
Version: 1.14
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
PC
}

prepare_qt_source() {
  local q=$src/$qt_folder
  fetch "$qt_source" "$qt_folder"
  # Debian's tarball leaves out the tablet headers the Windows plugin
  # includes; Wine's headers (libwine-dev) declare the same interface and
  # need two of Wine's own macros defined first.
  local wintab=$q/src/3rdparty/wintab
  if [ ! -f "$wintab/wintab.h" ]; then
    local tmp
    tmp=$(mktemp -d)
    (cd "$tmp" && apt-get download -q libwine-dev >/dev/null 2>&1 && dpkg-deb -x libwine-dev_*.deb unpacked)
    mkdir -p "$wintab"
    cp "$tmp/unpacked/usr/include/wine/wine/windows/pktdef.h" "$wintab/"
    {
      cat <<'H'
/* Wine's wintab.h for mingw-w64: the macros it expects from Wine's headers. */
#include <windows.h>
#ifndef DECL_WINELIB_TYPE_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(func) func##W
# else
#  define WINELIB_NAME_AW(func) func##A
# endif
# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
# define API WINAPI
#endif
H
      cat "$tmp/unpacked/usr/include/wine/wine/windows/wintab.h"
    } >"$wintab/wintab.h"
    rm -rf "$tmp"
  fi
  # Qt 6.8's Windows plugin declares its screen-reader interface (UI
  # Automation) with the headers of mingw-w64 12; Debian 12's mingw-w64 10
  # has four of its interfaces, and a parameter named "new" that C++ refuses.
  # The four headers of Debian 13's mingw-w64 source package go beside the
  # plugin's sources, which its include path searches first.
  if [ -n "$uia_headers_source" ] && [ ! -f "$q/src/plugins/platforms/windows/uiautomationcore.h" ]; then
    local version=${uia_headers_source#*=}
    add_trixie_sources
    (cd "$src" && apt-get source -q --download-only "$uia_headers_source" >"$build/fetch-mingw-w64.log" 2>&1) ||
      { echo "apt-get source $uia_headers_source failed, see $build/fetch-mingw-w64.log" >&2; return 1; }
    tar -xjf "$src/mingw-w64_${version%-*}.orig.tar.bz2" -C "$src" --wildcards '*/mingw-w64-headers/include/uiautomation*.h'
    cp "$src/mingw-w64-v${version%-*}"/mingw-w64-headers/include/uiautomation{,core,client,coreapi}.h \
      "$q/src/plugins/platforms/windows/"
  fi
  # Qt (6.4 and 6.8) compiles its DirectWrite font database only together with
  # Direct2D, while the Windows plugin uses it whenever DirectWrite is on;
  # without Direct2D the plugin would not link. Tie that code to DirectWrite.
  sed -i 's/^qt_internal_extend_target(Gui CONDITION QT_FEATURE_direct2d AND QT_FEATURE_directwrite AND/qt_internal_extend_target(Gui CONDITION QT_FEATURE_directwrite AND/' \
    "$q/src/gui/CMakeLists.txt"
  sed -i 's/#if QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/#if QT_CONFIG(directwrite)/' \
    "$q/src/gui/text/windows/qwindowsfontdatabasebase.cpp" "$q/src/gui/text/windows/qwindowsfontdatabase.cpp"
  sed -i 's/^#if QT_CONFIG(direct2d)$/#if QT_CONFIG(directwrite)/' "$q/src/gui/text/windows/qwindowsfontdatabase.cpp"
}

# Qt's tools for this machine, of the version of the Qt for Windows.
build_qt_host() {
  [ "$qt_host_tools" = built ] || return 0
  [ -x "$qt_host/libexec/moc" ] && [ -x "$qt_host/libexec/uic" ] && return
  nice -n 19 cmake -S "$src/$qt_folder" -B "$build/qt-host" -G Ninja -DCMAKE_INSTALL_PREFIX="$qt_host" \
    "${qt_host_options[@]}" >"$build/qt-host-configure.log" 2>&1 ||
    { tail -30 "$build/qt-host-configure.log" >&2; return 1; }
  nice -n 19 cmake --build "$build/qt-host" --parallel "$jobs" >"$build/qt-host-build.log" 2>&1 ||
    { tail -30 "$build/qt-host-build.log" >&2; return 1; }
  cmake --install "$build/qt-host" >"$build/qt-host-install.log" 2>&1
}

configure_qt() {
  # A build folder of another Qt source is begun anew.
  grep -qsx "CMAKE_HOME_DIRECTORY:INTERNAL=$src/$qt_folder" "$build/qt/CMakeCache.txt" || rm -rf "$build/qt"
  [ -f "$build/qt/build.ninja" ] && return
  local host=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  [ "$qt_host_tools" = built ] && host=(-DQT_HOST_PATH="$qt_host" -DQT_HOST_PATH_CMAKE_DIR="$qt_host/lib/cmake")
  nice -n 19 cmake -S "$src/$qt_folder" -B "$build/qt" -G Ninja --toolchain "$toolchain" \
    -DTELLMO_WINDOWS_PREFIXES="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$qt" \
    "${host[@]}" "${qt_options[@]}" >"$build/qt-configure.log" 2>&1 ||
    { tail -30 "$build/qt-configure.log" >&2; return 1; }
}

build_qt() {
  nice -n 19 cmake --build "$build/qt" --parallel "$jobs" >"$build/qt-build.log" 2>&1 ||
    { tail -30 "$build/qt-build.log" >&2; return 1; }
  cmake --install "$build/qt" >"$build/qt-install.log" 2>&1
}

qt_ready() {
  [ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$qt/plugins/platforms/qwindows.dll" ] &&
    [ -f "$qt/bin/Qt6Test.dll" ] && [ -f "$qt/plugins/sqldrivers/qsqlite.dll" ] &&
    grep -qs "PACKAGE_VERSION \"$qt_version\"" "$qt"/lib/cmake/Qt6/Qt6ConfigVersion*.cmake &&
    { [ "$qt_host_tools" = debian ] || [ -x "$qt_host/libexec/moc" ]; }
}

if [ "$only_stamp" = 1 ]; then
  stamp
  exit 0
fi

mkdir -p "$root"/{src,build,prefix}
root=$(cd "$root" && pwd)
src=$root/src build=$root/build prefix=$root/prefix qt=$root/qt6-mingw qt_host=$root/qt6-host
# One build at a time in a folder.
exec 9>"$root/.lock"
if ! flock -n 9; then
  echo "Another build of the toolchain is running in $root; waiting for it" >&2
  flock 9
fi
# A toolchain of another recipe (another Qt) is built anew; the libraries
# of prefix/ are the same in both.
if [ -f "$root/STAMP" ] && [ "$(cat "$root/STAMP")" != "$(stamp)" ] && ! qt_ready; then
  rm -rf "$qt" "$qt_host" "$build/qt" "$build/qt-host"
fi

started=$SECONDS
step sqlite build_sqlite
step libzip build_libzip
step libxml2 build_libxml2
step libdeflate build_libdeflate
if ! qt_ready; then
  step qt-source prepare_qt_source
  step qt-host-tools build_qt_host
  step qt-configure configure_qt
  step qt-build build_qt
fi
qt_ready || { echo "The Qt build in $build/qt did not give Qt $qt_version's Qt6Config.cmake, the plugins and the host tools" >&2; exit 1; }
stamp >"$root/STAMP"
printf 'toolchain: %-18s %5d s, %s\n' total $((SECONDS - started)) \
  "$(du -sh "$qt" "$prefix" | awk '{print $1}' | paste -sd+ -) in $root, recipe $(stamp)" >&2
