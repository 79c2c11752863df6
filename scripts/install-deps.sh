#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo content need; with --fuzz also clang
# and libFuzzer (scripts/fuzz.sh). Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    qt6-webengine-dev qt6-webchannel-dev
    libsqlite3-dev sqlite3
    zlib1g-dev liblzma-dev
    libsdl2-dev libvorbis-dev libasound2-dev vorbis-tools
    libgtest-dev libgmock-dev libbenchmark-dev
    libssl-dev
    libzip-dev libbz2-dev zlib1g-dev lzma-dev libwavpack-dev libarchive-dev libjpeg62-turbo-dev unzip p7zip-full
    libvorbis-dev espeak-ng
    xvfb xauth fonts-urw-base35 openbox x11-utils xdotool strace
    libgsf-1-dev libreoffice-calc libreoffice-writer poppler-utils
    fonts-liberation2 fonts-dejavu-core
)
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi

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

# The SWF player that renders clips in the web view; pinned, kept outside git (.cache/ is ignored).
# node and npm come with the machine; npm is not installed through apt-get here (it conflicts).
ruffle_version=0.6.0
ruffle_dir=.cache/ruffle-$ruffle_version
cd "$(dirname "$0")/.."
if [ ! -f "$ruffle_dir/node_modules/@ruffle-rs/ruffle/ruffle.js" ]; then
    if command -v npm >/dev/null; then
        mkdir -p "$ruffle_dir"
        npm install --silent --no-save --no-audit --no-fund --prefix "$ruffle_dir" "@ruffle-rs/ruffle@$ruffle_version" >/dev/null
    else
        echo "npm is missing: clips will not be rendered (the header-timed clip player stands in)." >&2
    fi
fi
