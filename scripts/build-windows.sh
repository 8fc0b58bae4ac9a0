#!/usr/bin/env bash
# Builds the program for 64-bit Windows on this Debian machine:
#
#   bash scripts/build-windows.sh
#
# 1. installs the packages (scripts/install-deps.sh windows);
# 2. finds the toolchain (Qt, SQLite, libzip, libxml2 from Debian's sources)
#    for $TELLMO_WINDOWS_TOOLCHAIN (default ~/.cache/tellmo-windows): there,
#    when it was built there by the same recipe (its STAMP); else unpacked
#    there from the archive of the recipe's stamp
#    (scripts/windows/pack-toolchain.sh) in ../shared/windows/toolchain/ or
#    build/windows/toolchain/; else built there
#    (scripts/windows/build-toolchain.sh). It says which and how long it took;
# 3. renders the drawings to PNG with the host's Qt (the Windows build has no
#    SVG module);
# 4. cross-builds tellmo.exe and tellmo-cli.exe in $TELLMO_WINDOWS_APP_BUILD
#    (default build/windows/app), with the Windows test suites unless
#    TELLMO_WINDOWS_TESTS=OFF;
# 5. lays out the portable folder build/windows/Tellmo-Vuzoruzize-<version>/
#    (the programs, every DLL, the platform, style, image and TLS plugins,
#    qt.conf, the program's pages);
# 6. zips it as build/windows/Tellmo-Vuzoruzize-<version>-win64.zip;
# 7. makes the installer build/windows/Tellmo-Vuzoruzize-<version>-setup.exe.
# Each step prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$repo/build/windows
toolchain=${TELLMO_WINDOWS_TOOLCHAIN:-$HOME/.cache/tellmo-windows}
app_build=${TELLMO_WINDOWS_APP_BUILD:-$out/app}
qt=$toolchain/qt6-mingw
prefix=$toolchain/prefix
jobs=${TELLMO_WINDOWS_JOBS:-2}
mingw_runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
               /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
               /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libssp-0.dll
               /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
               /usr/x86_64-w64-mingw32/lib/zlib1.dll)

timed() {
  local step=$1 started=$SECONDS
  shift
  "$@"
  printf 'build-windows: %-12s %5d s\n' "$step" $((SECONDS - started)) >&2
}

install_packages() { bash scripts/install-deps.sh windows; }

# Qt's host tools: the toolchain's own (Qt 6.8), else Debian's (Qt 6.4).
# The translation compiler is Debian's in both (qt6-l10n-tools): the
# toolchain holds Qt's base alone, and a .qm file is the same for every Qt 6.
qt_host_path() {
  if [ -x "$toolchain/qt6-host/libexec/moc" ]; then
    echo "-DQT_HOST_PATH=$toolchain/qt6-host" "-DQT_HOST_PATH_CMAKE_DIR=$toolchain/qt6-host/lib/cmake" \
      "-DQt6LinguistTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6LinguistTools"
  else
    echo "-DQT_HOST_PATH=/usr" "-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake"
  fi
}

toolchain_ready() {
  [ "$(cat "$toolchain/STAMP" 2>/dev/null)" = "$stamp" ] &&
    [ -f "$toolchain/qt6-mingw/plugins/platforms/qwindows.dll" ] && [ -f "$toolchain/prefix/lib/libzip.dll.a" ]
}

build_toolchain() {
  local started=$SECONDS archive folder how
  stamp=$(bash scripts/windows/build-toolchain.sh --stamp)
  if toolchain_ready; then
    how="found in $toolchain"
  else
    for folder in "${TELLMO_WINDOWS_TOOLCHAIN_ARCHIVES:-$repo/../shared/windows/toolchain}" "$out/toolchain"; do
      archive=$folder/tellmo-windows-toolchain-$stamp.tar.gz
      [ -f "$archive" ] && break
      archive=
    done
    if [ -n "$archive" ]; then
      mkdir -p "$toolchain"
      rm -rf "$toolchain"/{STAMP,prefix,qt6-mingw,qt6-host}
      tar -C "$toolchain" -xzf "$archive"
      toolchain_ready || { echo "build-windows: $archive does not hold the toolchain of $stamp" >&2; return 1; }
      how="unpacked from $archive into $toolchain"
    else
      bash scripts/windows/build-toolchain.sh "$toolchain"
      how="built in $toolchain"
    fi
  fi
  echo "build-windows: toolchain $stamp $how ($((SECONDS - started)) s)" >&2
}

render_images() {
  local host=$out/render-images images=$out/rendered-images
  cmake -S scripts/windows/render-images -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$host" >/dev/null
  # Unchanged drawings keep their renderings, so the build need not redo them.
  if [ -f "$images/tellmo.ico" ] && [ -z "$(find resources app/icons/icons.qrc app/shell/shell.qrc \
       scripts/build-windows.sh -newer "$images/tellmo.ico" -print -quit)" ]; then
    return
  fi
  rm -rf "$images"
  mkdir -p "$images"
  # The sizes the program asks for: toolbar and button images at 32, 64, 96
  # and 128 pixels (by the screen's scale), the window and tray icon at the
  # sizes the program and Windows ask for, the splash picture at scales 1,
  # 1.25, 1.5 and 2.
  QT_QPA_PLATFORM=offscreen "$host/render-images" app/icons/icons.qrc "$images" '*=32,64,96,128' >/dev/null
  QT_QPA_PLATFORM=offscreen "$host/render-images" app/shell/shell.qrc "$images" \
    tellmo.svg=16,20,22,24,32,40,48,64,128,256 splash.svg=400x688,500x860,600x1032,800x1376 >/dev/null
  # The executable's and the installer's icon.
  convert "$images"/tellmo@{16x16,24x24,32x32,48x48,64x64,128x128,256x256}.png "$images/tellmo.ico"
}

cross_build() {
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$app_build" -G Ninja --toolchain "$repo/cmake/mingw-w64.cmake" \
    -DTELLMO_WINDOWS_PREFIXES="$qt;$prefix" -DCMAKE_PREFIX_PATH="$qt;$prefix" \
    $(qt_host_path) \
    -DCMAKE_BUILD_TYPE=Release -DTELLMO_WERROR=ON -DTELLMO_TESTS="${TELLMO_WINDOWS_TESTS:-ON}" \
    -DTELLMO_RENDERED_IMAGES="$out/rendered-images" -DTELLMO_WINDOWS_ICON="$out/rendered-images/tellmo.ico" \
    -DTELLMO_SHARED_DIR="$(cd "$repo/.." && pwd)/shared" \
    -DCMAKE_INSTALL_BINDIR=. -DCMAKE_INSTALL_DATADIR=. "${launcher[@]}" >"$out/configure.log" 2>&1 ||
    { tail -40 "$out/configure.log" >&2; return 1; }
  nice cmake --build "$app_build" --parallel "$jobs"
}

version() {
  sed -n 's/^project(tellmo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt
}

deploy() {
  local folder=$1
  rm -rf "$folder"
  DESTDIR='' cmake --install "$app_build" --prefix "$folder" >/dev/null
  for module in Core Gui Widgets Network; do
    cp "$qt/bin/Qt6$module.dll" "$folder/"
  done
  for plugins in platforms styles imageformats tls networkinformation; do
    [ -d "$qt/plugins/$plugins" ] || continue
    mkdir -p "$folder/$plugins"
    cp "$qt/plugins/$plugins"/*.dll "$folder/$plugins/"
  done
  # The program needs the Windows platform alone.
  rm -f "$folder"/platforms/{qminimal,qoffscreen,qdirect2d}.dll
  cp "$prefix"/bin/{libzip,libxml2,libsqlite3-0}.dll "${mingw_runtime[@]}" "$folder/"
  printf '[Paths]\nPrefix = .\nPlugins = .\n' >"$folder/qt.conf"
  x86_64-w64-mingw32-strip --strip-unneeded "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll
  check_imports "$folder"
}

# Every DLL an executable or DLL of the folder imports is in the folder or
# is part of Windows.
check_imports() {
  local folder=$1 missing=0 file dll lower
  for file in "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll; do
    while read -r dll; do
      [ -f "$folder/$dll" ] && continue
      [[ $dll == api-ms-win-* ]] && continue
      lower=${dll,,}
      find /usr/x86_64-w64-mingw32/lib -maxdepth 1 -iname "lib${lower%.dll}.a" | grep -q . && continue
      find "$folder" -maxdepth 1 -iname "$dll" | grep -q . && continue
      echo "build-windows: $(basename "$file") imports $dll, which is not in the folder" >&2
      missing=1
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done
  return $missing
}

package_zip() {
  rm -f "$out/$name-win64.zip"
  (cd "$out" && zip -qr9 "$name-win64.zip" "$name")
}

installer() {
  local remove=$out/uninstall-list.nsh
  (cd "$out/$name" && find . -type f | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|' &&
     find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|') >"$remove"
  makensis -V2 -DVERSION="$ver" -DSOURCE="$out/$name" -DOUTFILE="$out/$name-setup.exe" -DREMOVE="$remove" \
    -DICON="$out/rendered-images/tellmo.ico" scripts/windows/installer.nsi >"$out/makensis.log" ||
    { cat "$out/makensis.log" >&2; return 1; }
}

mkdir -p "$out"
total=$SECONDS
timed packages install_packages
timed toolchain build_toolchain
timed images render_images
timed build cross_build
ver=$(version)
name=Tellmo-Vuzoruzize-$ver
timed folder deploy "$out/$name"
timed zip package_zip
timed installer installer
printf 'build-windows: %-12s %5d s\n' total $((SECONDS - total)) >&2
ls -l "$out/$name-win64.zip" "$out/$name-setup.exe" >&2
du -sh "$out/$name" >&2
