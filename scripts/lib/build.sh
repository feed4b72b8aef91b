# Shared by the build scripts; sourced from the checkout's root.

# Compiler launcher arguments for cmake: ccache when it is installed, with paths taken relative
# to this checkout so that other checkouts share the cache. The launcher itself sets what every
# later build of the folder needs: ccache caches the compiles that use precompiled headers only
# when it may overlook the macros and time macros it cannot see through them, and in its depend
# mode it learns a unit's headers from the compiler's dependency list instead of running the
# preprocessor over every unit it has not seen (a second or so each, on a cold cache).
corvane_launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD"
  corvane_ccache_launcher="env;CCACHE_SLOPPINESS=pch_defines,time_macros;CCACHE_DEPEND=true;ccache"
  corvane_launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$corvane_ccache_launcher"
    -DCMAKE_CXX_COMPILER_LAUNCHER="$corvane_ccache_launcher")
fi

# Unity builds: each target compiles its sources in batches of 16 per translation unit, which
# parses the shared headers (Qt, GoogleTest, the deck model) once per batch instead of once per
# file and halves the build. Names a source keeps to itself must therefore differ from those of
# the other sources of its target, anonymous namespaces included.
corvane_unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)

# Warnings fail the project's own builds, so none creep back in.
corvane_werror=(-DCORVANE_WERROR=ON)

# The build folders, one per purpose, each always configured the same way, so that no command
# undoes another's configuration (and rebuilds everything):
#   build/           development and tests (scripts/test): every target, unity and ccache
#   build-release/   the program alone, optimised (scripts/run, scripts/install)
#   build-product/, build-ci/   CI's (scripts/test --ci); build-fuzz/ and build-bench/ their scripts'
corvane_configure_development() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${corvane_werror[@]}" "${corvane_unity[@]}" \
    "${corvane_launcher[@]}" >/dev/null
}

corvane_configure_release() {
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF "${corvane_unity[@]}" \
    "${corvane_launcher[@]}" >/dev/null
}

# corvane_quiet_build <log file> <cmake --build arguments...>
# Builds with the compiler's lines in the log file. On a terminal one line shows how far it got
# and is rewritten at each step; elsewhere (CI) a line comes at every tenth of the steps. Then
# it prints one line when something was built, nothing when all was up to date, and where it
# failed (or the log's last lines) when it failed.
corvane_quiet_build() {
  local log="$1"
  shift
  local - terminal=0
  set -o pipefail
  [ -t 1 ] && terminal=1
  mkdir -p "$(dirname "$log")"
  # Ninja's status lines, "[12/345] Building ...", tell the steps done and the steps in all.
  if ! cmake --build "$@" 2>&1 | awk -v logfile="$log" -v terminal="$terminal" '
    { print > logfile; fflush(logfile) }
    /^\[[0-9]+\/[0-9]+\] / {
      split(substr($1, 2, length($1) - 2), counts, "/"); done = counts[1] + 0
      if (done == 0) next
      if (counts[2] + 0 != total) { total = counts[2] + 0; tenth = 0 }
      if (terminal) { printf "\r  [%d/%d] building...", done, total; shown = 1; fflush() }
      else if (int(done * 10 / total) > tenth) {
        tenth = int(done * 10 / total)
        printf "  %3d%%  %d of %d build steps\n", tenth * 10, done, total; fflush()
      }
    }
    END { if (shown) printf "\r\033[K" }'; then
    echo "Build failed; the last lines of $log:" >&2
    if grep -q '^FAILED:' "$log"; then
      sed -n '/^FAILED:/,$p' "$log" | head -n 60 >&2
    else
      tail -n 60 "$log" >&2
    fi
    return 1
  fi
  if ! grep -q '^ninja: no work to do' "$log"; then
    echo "Built $(grep -c '^\[[0-9]*/[0-9]*\]' "$log") steps (log: $log)"
  fi
}

# The build CI makes: it compiles the tree once and throws the build away, so light
# optimisation and no debug information halve the compile time, and a failing test still names
# its file and line.
corvane_ci_build_type=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")

# Environment for the sanitized programs: their reports name functions and lines when they are
# told where LLVM's symbolizer is; on their own they give up on the one they find.
corvane_symbolizer_env=()
if command -v llvm-symbolizer >/dev/null 2>&1; then
  corvane_symbolizer_env=(ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)")
fi

# corvane_configure_sanitized <build-dir> [<cmake arguments>...]
# One clang-19 build with AddressSanitizer and UndefinedBehaviorSanitizer that holds the core,
# the host, every test and the libFuzzer targets (libFuzzer needs clang; clang 14 cannot compile
# libstdc++ 12's std::expected). Optimised lightly: the sanitizers and the fuzzers run much
# faster than at -O0; line tables are all the sanitizers' reports need (the tests' own code is
# neither optimised nor has line tables, see tests/CMakeLists.txt). LLVM's linker links the large
# sanitized programs several times faster than GNU ld. Each test program is one test that runs
# all its tests in one process: a sanitized process is slow to start and to end (the leak
# check), and the host's programs start Qt and wait for the desktop services each time.
# CORVANE_SANITIZE_HOST=OFF leaves the host and its tests out.
# The debug information does not depend on where the checkout lies: its path is written as "."
# (the build folder lies inside the checkout, so its generated sources are mapped too), and
# ccache then leaves the working directory out of its hash, so checkouts share the cache. The
# fuzz targets' code depends on it nowhere (see fuzz/CMakeLists.txt).
corvane_configure_sanitized() {
  local flags="-O1 -gline-tables-only -ffile-prefix-map=$PWD=."
  CC=clang-19 CXX=clang++-19 cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="$flags" -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
    -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_FUZZ=ON -DCORVANE_TEST_PER_PROGRAM=ON \
    -DCORVANE_BUILD_HOST="${CORVANE_SANITIZE_HOST:-ON}" "${corvane_werror[@]}" "${corvane_unity[@]}" "${corvane_launcher[@]}" \
    "${@:2}" >/dev/null
}
