#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  libglfw3-dev libglew-dev libgl-dev
  libxkbcommon-dev libxkbcommon-x11-dev libx11-xcb-dev xkb-data
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsndfile1-dev libsamplerate0-dev portaudio19-dev libasound2-dev libjack-jackd2-dev
  libkissfft-dev libpipewire-0.3-dev libspa-0.2-dev
  libgtest-dev libgmock-dev
  # headless session and receivers
  xvfb x11-utils xdotool imagemagick
  dbus dbus-x11 pipewire pipewire-bin pipewire-alsa pipewire-audio-client-libraries wireplumber
  libgl1-mesa-dri mesa-utils
  gstreamer1.0-tools gstreamer1.0-pipewire gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # fuzzing
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
