#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and fuzzing MIDI Davuvi
# needs. Safe to run again: packages already present are not touched, and nothing asks questions.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  librtmidi-dev libjack-jackd2-dev libasound2-dev jackd2
  librtaudio-dev pulseaudio pulseaudio-utils
  qt6-base-dev qt6-svg-dev xvfb xauth x11-utils fonts-dejavu-core
  ladspa-sdk
)

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
