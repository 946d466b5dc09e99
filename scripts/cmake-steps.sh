# Sourced by ./run, ./test and scripts/fuzz from the project folder: one way to configure and build a build folder.
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc 2>/dev/null || echo 2)

# cmake_configure DIR [cmake options...]: once; a configured folder keeps its cache.
cmake_configure() {
  local dir=$1; shift
  [ -f "$dir/CMakeCache.txt" ] && return 0
  mkdir -p "$dir"
  cmake -S . -B "$dir" "${generator[@]}" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
}

# cmake_build DIR [build options...]: quiet; a failure shows its errors and where the whole log is.
cmake_build() {
  local dir=$1; shift
  local log="$dir.build.log"
  cmake --build "$dir" -j "$jobs" "$@" >"$log" 2>&1 ||
    { grep -E 'error|Error' -A3 "$log" | head -80; echo "build failed: see $log" >&2; return 1; }
}
