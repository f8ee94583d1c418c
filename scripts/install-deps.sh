#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache mold pkg-config git
  # clang 16 builds the sanitized tree (its std::source_location names functions as GCC's does)
  clang libclang-rt-14-dev clang-16 libclang-rt-16-dev clang-format
  # tests and benchmarks (LAME writes the audio kit's MP3 test fixtures)
  googletest libgtest-dev libgmock-dev libbenchmark-dev libmp3lame-dev
  # engine dependencies
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev liblz4-dev
  lzma-dev liblzma-dev libsparsehash-dev libbox2d-dev libogg-dev libvorbis-dev
  libprotobuf-dev protobuf-compiler libstb-dev libastcenc-dev
  # stand-in layers and tools
  libgc-dev libpugixml-dev libssl-dev libcurl4-openssl-dev uuid-dev libsdl2-dev
  libegl-dev libgles-dev libgl1-mesa-dri libbullet-dev libfontconfig-dev
  duktape-dev libenet-dev libglu1-mesa-dev libmpg123-dev libcpp-httplib-dev libicu-dev
  libexpat1-dev
  fonts-dejavu-core fonts-droid-fallback
  # the game's drawn art: SVG sources rasterised when a bundle is built, and the rounded display font
  librsvg2-dev libcairo2-dev fonts-comfortaa
  # the window tests: a virtual X server and the xvfb-run wrapper's authority file tool
  xvfb xauth
  # build tools: scanner and parser generators
  flex bison
  # reference libraries used only by benchmarks
  nlohmann-json3-dev libmimalloc-dev libtbb-dev libglm-dev libspeexdsp-dev libdraco-dev libyuv-dev
  libboost-dev libspng-dev libturbojpeg0-dev libimath-dev libharfbuzz-dev libsigc++-3.0-dev libabsl-dev
  libeigen3-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
