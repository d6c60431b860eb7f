#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then configures and builds.
# Usage: scripts/setup.sh [build|test|run]   (default: build)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev
  libgl1-mesa-dev libopengl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  liblua5.1-0-dev
  libtinyxml-dev
  liblodepng-dev libpng-dev zlib1g-dev
  libvpx-dev libwebm-dev
  libvorbis-dev
  libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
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

configure_and_build() {
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
  cmake --build "$build_dir" -j "$(nproc)"
}

install_packages
configure_and_build

case "${1:-build}" in
  build) ;;
  test)
    export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
    ;;
  run)
    cd "$build_dir" && exec ./velmora "${@:2}"
    ;;
  *) echo "usage: $0 [build|test|run]" >&2; exit 2 ;;
esac
