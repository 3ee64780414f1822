#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Korvel needs.
# Idempotent: packages already present are left alone. Run as root or with sudo.
# With --bench, also the reference programs the benchmarks compare with
# (never needed to build, run or test Korvel, so CI does not install them).
set -euo pipefail

BENCH=0
for arg in "$@"; do
  case "$arg" in
    --bench) BENCH=1 ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang-format git
  # libFuzzer targets (KORVEL_FUZZ=ON with clang)
  clang libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-private-dev qt6-multimedia-dev qt6-svg-dev
  qt6-image-formats-plugins qt6-qpa-plugins libqt6opengl6-dev qt6-webengine-dev
  # keyring
  qtkeychain-qt6-dev gnome-keyring dbus dbus-x11 libsecret-tools
  # media
  ffmpeg libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libswresample-dev libavdevice-dev libavfilter-dev libgif-dev libimagequant-dev
  # archives, crypto
  libminizip-dev zlib1g-dev libdeflate-dev libssl-dev openssl
  # X11 / XCB
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev libxtst-dev libxkbcommon-dev
  # HTTP stand-in service
  libcpp-httplib-dev curl libcurl4-openssl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth xdotool xclip
  x11-utils imagemagick poppler-utils
  # PNG checks and the PNG bench's reference encoder
  pngcheck libpng-dev
  # pixelate tests: text must stop being readable to an OCR engine
  tesseract-ocr tesseract-ocr-eng
  # recorder tests: a private sound server with a null sink
  pulseaudio pulseaudio-utils
  # the video player's sound: PulseAudio's simple API (PipeWire serves it too)
  libpulse-dev
)
# Benchmarks only: the start-up bench's reference for idle memory, and
# valgrind for the launch-order profile (scripts/launch-order.sh).
if [ "$BENCH" = 1 ]; then PACKAGES+=(flameshot valgrind); fi
# The icon font comes from the npm registry; a machine that already has a
# node/npm (Debian's or another distribution's) keeps it.
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(nodejs npm); fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# One dpkg query for all of them keeps a run on a set-up machine quick.
declare -A installed=()
while read -r name status; do
  [ "$status" = "ii" ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Icon fonts: Font Awesome Free 5 (OFL) from the npm registry. Debian only
# packages 4.7, whose glyph names differ from the ones the program uses.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FA_DIR="$ROOT/.deps/fontawesome"
if [ ! -f "$FA_DIR/webfonts/fa-solid-900.ttf" ]; then
  echo "setup: fetching @fortawesome/fontawesome-free@5"
  tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent @fortawesome/fontawesome-free@5 >/dev/null)
  mkdir -p "$FA_DIR"
  tar -xzf "$tmp"/fortawesome-fontawesome-free-*.tgz -C "$FA_DIR" --strip-components=1 \
      package/webfonts package/LICENSE.txt package/metadata/icons.yml package/package.json
  rm -rf "$tmp"
fi
