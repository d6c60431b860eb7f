#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then configures and builds.
# Usage: scripts/setup.sh [build|test|run]   (default: build)
#        scripts/setup.sh fuzz [seconds]     builds the libFuzzer targets with clang (in
#                                            build-fuzz/) and runs each for the given seconds
#                                            (default 20), all at once
# JOBS=<n> sets how many compile jobs and test programs run at once (default: all processors).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev libsdl2-mixer-dev
  libgl1-mesa-dev libopengl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  liblua5.1-0-dev
  libtinyxml-dev
  liblodepng-dev libpng-dev zlib1g-dev
  libvpx-dev libwebm-dev
  libvorbis-dev
  libjpeg62-turbo-dev
  libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"
case "$jobs" in
  ''|*[!0-9]*|0) echo "$0: JOBS must be a whole number above 0, not \"$jobs\"" >&2; exit 2 ;;
esac

configure_and_build() {
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
  cmake --build "$build_dir" -j "$jobs"
}

# The libFuzzer targets, built with clang into their own folder, seeded by the project's own
# writers, each run for the given seconds at the same time as the others. A target that finds a
# crash, a sanitizer report, a leak or a slow input leaves it in build-fuzz/crashes/.
run_fuzz() {
  local seconds="${1:-20}"
  local fuzz_dir="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
  cmake -S "$here" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON
  cmake --build "$fuzz_dir" -j "$jobs"
  rm -rf "$fuzz_dir/seeds"
  "$fuzz_dir/fuzz/fuzz_make_seeds" "$fuzz_dir/seeds"
  mkdir -p "$fuzz_dir/crashes" "$fuzz_dir/logs"
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  local targets=() pids=()
  for program in "$fuzz_dir"/fuzz/fuzz_*; do
    local name="${program##*/fuzz_}"
    [ "$name" = make_seeds ] && continue
    mkdir -p "$fuzz_dir/corpus/$name"
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$fuzz_dir/crashes/$name-" \
      "$fuzz_dir/corpus/$name" "$fuzz_dir/seeds/$name" > "$fuzz_dir/logs/$name.txt" 2>&1 &
    targets+=("$name")
    pids+=($!)
  done
  local passed=0 failed=0
  for i in "${!targets[@]}"; do
    local log="$fuzz_dir/logs/${targets[$i]}.txt"
    if wait "${pids[$i]}"; then
      passed=$((passed + 1))
      echo "fuzz_${targets[$i]}: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
    else
      failed=$((failed + 1))
      echo "fuzz_${targets[$i]}: FAILED (log: $log)"
      tail -n 40 "$log"
    fi
  done
  echo "fuzz: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

install_packages

case "${1:-build}" in
  build) configure_and_build ;;
  test)
    configure_and_build
    export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
    ;;
  run)
    configure_and_build
    cd "$build_dir" && exec ./velmora "${@:2}"
    ;;
  fuzz) run_fuzz "${2:-20}" ;;
  *) echo "usage: $0 [build|test|run|fuzz [seconds]]" >&2; exit 2 ;;
esac
