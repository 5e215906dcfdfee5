#!/usr/bin/env bash
# The threads' check: the tests that start threads (the frontend's: SDL's audio
# thread, the audio output's background open, close and restart, the OpenGL
# driver's own) built with ThreadSanitizer and run against an SDL built with it
# too, so that a race inside SDL that the program's calls set off is seen as well
# as one in the program's own code. Any report fails the check; the reports are
# kept in build/tsan/thread_reports.
#   scripts/thread_check.sh [CTEST_ARG...]     e.g. -R frontend_tests_3
# It builds into build/tsan (clang, -O1) and build/tsan-sdl (SDL, from the
# sources of the SDL the system has: Debian's source package, fetched into that
# folder through apt's own mirror list; VASHMERE_SDL_SOURCE=folder names an
# unpacked source tree instead). About half an hour on two cores the first time.
# Without SDL's sources it runs against the system's SDL and says so: then only
# the program's own code is watched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
root=$PWD
jobs=$(nproc)
sdl_build=$root/build/tsan-sdl
sdl_version=$(pkg-config --modversion sdl2)

# SDL's sources, matching the SDL the program links against.
sdl_source=${VASHMERE_SDL_SOURCE:-}
if [ -z "$sdl_source" ]; then
  unpacked=$(ls -d "$sdl_build"/src/SDL2-"$sdl_version"* "$sdl_build"/src/libsdl2-"$sdl_version"* 2>/dev/null | head -1 || true)
  if [ -z "$unpacked" ] && command -v apt-get >/dev/null; then
    # A private copy of apt's lists with the system's mirrors as source mirrors:
    # nothing of the system's apt setup changes, and no root is needed.
    apt_dir=$sdl_build/apt
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$sdl_build/src"
    for f in /etc/apt/sources.list.d/*.sources; do
      if [ -f "$f" ]; then sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"; fi
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      if [ -f "$f" ]; then sed -n 's/^deb /deb-src /p' "$f" >"$apt_dir/parts/$(basename "$f" .list)-src.list"; fi
    done
    apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
              -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
    if apt-get "${apt_opts[@]}" -qq update && (cd "$sdl_build/src" && apt-get "${apt_opts[@]}" -qq source --download-only libsdl2); then
      orig=$(ls "$sdl_build"/src/libsdl2_"$sdl_version"*.orig.tar.* 2>/dev/null | head -1 || true)
      [ -n "$orig" ] && tar -xf "$orig" -C "$sdl_build/src"
      unpacked=$(ls -d "$sdl_build"/src/SDL2-"$sdl_version"* "$sdl_build"/src/libsdl2-"$sdl_version"* 2>/dev/null | head -1 || true)
    fi
  fi
  sdl_source=$unpacked
fi

sdl_lib=""
if [ -n "$sdl_source" ] && [ -f "$sdl_source/CMakeLists.txt" ]; then
  if [ ! -f "$sdl_build/install/lib/libSDL2-2.0.so.0" ]; then
    echo "== SDL $sdl_version with ThreadSanitizer, from $sdl_source"
    # The sanitizer's runtime is linked into the programs, not into SDL: SDL's own
    # rule against undefined symbols in its library is left out of this copy.
    sdl_tree=$sdl_build/tree
    rm -rf "$sdl_tree"
    cp -r "$sdl_source" "$sdl_tree"
    sed -i 's/list(APPEND EXTRA_LDFLAGS_BUILD "-Wl,--no-undefined")//' "$sdl_tree/CMakeLists.txt"
    cmake -S "$sdl_tree" -B "$sdl_build/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_C_FLAGS="-fsanitize=thread -O1 -g" -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_WAYLAND=OFF \
      -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DCMAKE_INSTALL_PREFIX="$sdl_build/install" >/dev/null
    cmake --build "$sdl_build/build" -j "$jobs"
    cmake --install "$sdl_build/build" >/dev/null
  fi
  sdl_lib=$sdl_build/install/lib
else
  echo "== SDL's sources not found: the system's SDL is used, and only the program's own code is watched"
fi

echo "== the frontend's tests with ThreadSanitizer"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
linker=()
if command -v ld.lld >/dev/null; then
  linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
fi
cmake -S . -B build/tsan -G Ninja -DVM_WERROR=ON -DVM_UNITY_TESTS=ON "${launcher[@]}" "${linker[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DVM_TSAN=ON -DVM_BENCH=OFF \
  -DVM_TEST_CODE_FLAGS=-O0 >/dev/null
cmake --build build/tsan -j "$jobs" --target frontend_tests vashmere

reports=$root/build/tsan/thread_reports
rm -rf "$reports"
mkdir -p "$reports"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS="halt_on_error=0 report_signal_unsafe=0 log_path=$reports/report suppressions=$root/tests/frontend/thread_sanitizer.supp"
[ -n "$sdl_lib" ] && export LD_LIBRARY_PATH=$sdl_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
status=0
ctest --test-dir build/tsan -R '^frontend_tests' -j "$jobs" --output-on-failure --timeout 1800 "$@" || status=1
if ls "$reports"/report.* >/dev/null 2>&1; then
  echo "== ThreadSanitizer's reports (in $reports):"
  grep -h '^SUMMARY' "$reports"/report.* | sort | uniq -c
  status=1
fi
[ "$status" -eq 0 ] && echo "== no race found"
exit "$status"
