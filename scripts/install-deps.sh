#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are
# all there already.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev nlohmann-json3-dev
  # libqt6opengl6-dev: Qt Designer's CMake package needs OpenGL's, which qt6-base-dev lacks.
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev
  # A compiler cache keeps the several build trees of CI short; a fixed font
  # keeps offscreen and Xvfb renderings of windows the same on every machine.
  ccache fonts-dejavu-core
  # libclang-rt-14-dev holds libFuzzer and clang's sanitizer runtimes; clang
  # only recommends it, and recommendations are not installed below.
  clang libclang-rt-14-dev
  # LLVM's linker links the sanitizer trees' large executables faster.
  lld
  # The value tests write and read dates, times and numbers in every locale
  # the C library supports (its list is /usr/share/i18n/SUPPORTED, from
  # locales); locales-all holds all of them compiled, which installs in
  # seconds where making each with localedef would take many minutes.
  locales locales-all
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
