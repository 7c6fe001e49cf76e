#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: asks apt only for what is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  # libraries
  zlib1g-dev
  libsdl2-dev libsdl2-image-dev libgif-dev libpng-dev
  libfreetype-dev libfontconfig-dev fonts-arphic-uming fonts-wqy-zenhei
  libsdl2-mixer-dev libfluidsynth-dev fluidsynth timgm6mb-soundfont sox
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  # instruction counts of the benchmarks (scripts/bench-instructions.sh)
  valgrind
  libsdl2-ttf-dev
  xvfb xdotool imagemagick
  # the desktop clipboard from outside the program (rich text copy and paste)
  xclip
  # the Kpl format's oracles: OpenSSL (tests and benchmarks only) and the
  # Python reference
  libssl-dev python3 python3-cryptography
  # real proxies the proxy socket is tested against
  microsocks python3-twisted tinyproxy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
