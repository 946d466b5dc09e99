# Sourced by ./run, ./test and scripts/fuzz from the project folder: one way to configure and build a build folder.
# A Mac runs this with bash 3.2, where expanding an empty array under `set -u` fails: hence ${a[@]+"${a[@]}"}.
configure_options=()
command -v ninja >/dev/null && configure_options=(-G Ninja)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ "$(uname -s)" = "Darwin" ]; then
  jobs=$(sysctl -n hw.ncpu)
  # Homebrew keeps icu4c out of its prefix (keg-only), where find_package(ICU) would not look.
  configure_options+=(-DICU_ROOT="$(brew --prefix icu4c)")
else
  jobs=$(nproc 2>/dev/null || echo 2)
fi

# cmake_configure DIR [cmake options...]: once; a configured folder keeps its cache. CMake writes its cache even when
# configure stops, so only a folder that also got its build files counts, and a failure drops the cache: the next
# call configures afresh, failed checks included, and shows CMake's own message again.
cmake_configure() {
  local dir=$1; shift
  [ -f "$dir/CMakeCache.txt" ] && { [ -f "$dir/build.ninja" ] || [ -f "$dir/Makefile" ]; } && return 0
  mkdir -p "$dir"
  cmake -S . -B "$dir" ${configure_options[@]+"${configure_options[@]}"} "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; rm -f "$dir/CMakeCache.txt"; return 1; }
}

# cmake_build DIR [build options...]: quiet; a failure shows its errors and where the whole log is.
cmake_build() {
  local dir=$1; shift
  local log="$dir.build.log"
  cmake --build "$dir" -j "$jobs" "$@" >"$log" 2>&1 ||
    { grep -E 'error|Error' -A3 "$log" | head -80; echo "build failed: see $log" >&2; return 1; }
}
