# Sourced by scripts/windows-check and scripts/package-windows: where the Qt for mingw-w64 lives and
# how the whole program is configured against it.
QT_MINGW=${TOLLVANE_QT_MINGW:-${XDG_CACHE_HOME:-$HOME/.cache}/tollvane/qt-6.4.2-mingw64}
# Measured on a two-core machine with nothing else running; said when the cache is missing.
QT_MINGW_TIME="about 40 minutes on two idle cores"

qt_mingw_ready() { [ -f "$QT_MINGW/.tollvane-complete" ]; }

# configure_win_gui ROOT BUILD_DIR [cmake options...]
configure_win_gui() {
  local root=$1 build=$2
  shift 2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DTOLLVANE_QT_MINGW_PREFIX="$QT_MINGW" -DCMAKE_PREFIX_PATH="$QT_MINGW" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" \
    -DBUILD_UI=ON -DWERROR=ON "$@" >/dev/null
}

# Where Wine finds Qt's libraries and the compiler's runtime for the programs of a build (the zip
# carries its own). Needs WINEPREFIX set.
export_qt_mingw_winepath() {
  local runtime
  runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  WINEPATH="$(winepath -w "$QT_MINGW/bin");$(winepath -w "$runtime");$(winepath -w /usr/x86_64-w64-mingw32/lib)"
  export WINEPATH
}
