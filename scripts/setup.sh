#!/usr/bin/env bash
# Installs what the build needs (when missing), then configures and builds
# everything, or only the targets named, with CMAKE_BUILD_PARALLEL_LEVEL
# jobs (default: the number of CPUs).
# Usage: scripts/setup.sh [build-dir [sanitize [target...]]]
set -euo pipefail

packages=(
    cmake g++ make pkg-config clang libclang-rt-14-dev
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libqt6opengl6-dev libgl-dev libxcb1-dev
    libexpat1-dev
    rpm rpm-i18n locales util-linux xvfb xauth imagemagick
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests run rpm in Japanese as well, whose words the wizard must still read.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "generating the locale ja_JP.UTF-8"
    $sudo localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8 || echo "setup.sh: no ja_JP.UTF-8 locale" >&2
fi

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
sanitize=${2:-OFF}
targets=("${@:3}")
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DULK_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${targets[@]:+--target "${targets[@]}"}
