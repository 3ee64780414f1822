#!/usr/bin/env bash
# Fetches gifski 1.7.1 (the GIF bench's second reference) from the npm
# registry into DIR and prints the path of its Linux executable. The
# package's checksum is pinned here: a tarball that does not match is
# refused, nothing from it is run.
# Usage: bench/media/fetch-gifski.sh [DIR]   (default: build/bench-tools)
# Then:  KORVEL_GIFSKI=$(bench/media/fetch-gifski.sh) build/bench/media/bench_media DIR gif
set -euo pipefail
dir=${1:-build/bench-tools}
want='sha512-4t67HSdakVtAtcWdDE4LYlYEUjoWfHiVxurI20mCW0n/jfHls7Croy+VfNAVjCMtuCMEu+gBzl8sGxRnNtZKig=='
mkdir -p "$dir"
cd "$dir"
if [ ! -x gifski/bin/debian/gifski ]; then
  npm pack --silent gifski@1.7.1 >/dev/null
  got="sha512-$(openssl dgst -sha512 -binary gifski-1.7.1.tgz | base64 -w0)"
  if [ "$got" != "$want" ]; then
    echo "gifski-1.7.1.tgz does not match its pinned checksum; not used" >&2
    rm -f gifski-1.7.1.tgz
    exit 1
  fi
  rm -rf gifski && mkdir gifski
  tar -xzf gifski-1.7.1.tgz -C gifski --strip-components=1
  rm -f gifski-1.7.1.tgz
fi
echo "$PWD/gifski/bin/debian/gifski"
