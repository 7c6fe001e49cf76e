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
  libx11-dev
  libfreetype-dev libfontconfig-dev fonts-arphic-uming fonts-wqy-zenhei
  libsdl2-mixer-dev libfluidsynth-dev fluidsynth timgm6mb-soundfont sox
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  libsdl2-ttf-dev
  # the chat lines' peer in their benchmark
  libpango1.0-dev
  # the JPEG writer and its independent decoder (djpeg)
  libjpeg62-turbo-dev libjpeg-turbo-progs
  # instruction counts of the benchmarks (scripts/bench-instructions.sh)
  valgrind
  # xvfb-run needs xauth, which xvfb only recommends
  xvfb xauth xdotool imagemagick
  # the desktop clipboard from outside the program (rich text copy and paste)
  xclip
  # the Kpl format's oracles: OpenSSL (tests and benchmarks only) and the
  # Python reference
  libssl-dev openssl python3 python3-cryptography
  # real proxies the proxy socket is tested against
  microsocks python3-twisted tinyproxy
  # HTTP and FTP transfers (the notice, replay uploads) and their test servers
  libcurl4-openssl-dev python3-pyftpdlib python3-openssl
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

# Root (a fresh minimal system has no sudo) asks apt directly.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: missing ${missing[*]}; run this as root or install sudo" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
# Through env: sudo drops the caller's environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
