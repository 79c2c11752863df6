#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo content need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools
    libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev libbenchmark-dev
    libssl-dev
    libzip-dev libbz2-dev zlib1g-dev lzma-dev libwavpack-dev libjpeg62-turbo-dev unzip
    libvorbis-dev espeak-ng
    libgsf-1-dev libfreexl-dev libreoffice-calc
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
