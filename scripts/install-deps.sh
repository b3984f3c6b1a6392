#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, and nothing when all of
# it is already there: the i386 architecture (Wine's 32-bit side), CMake and
# Ninja, the MinGW-w64 i686 cross compilers (the posix thread model for the
# tests, the win32 one for the program itself), GoogleTest's source, Wine (32- and
# 64-bit, so that a 64-bit prefix redirects the registry as Windows does), Wine's
# fonts, Xvfb, Xorg with the dummy video driver and the 32-bit Xinerama library
# that 32-bit Wine asks for its monitors (the two-monitor tests), ImageMagick
# (screenshots), Python 3 (the asset generator and the release ZIP), and the
# checkers the test command runs: clang-format, clang-tidy and shellcheck; and
# what makes and enters the Debian 13 root of the second Wine (Wine 10,
# scripts/wine10-root.sh): mmdebstrap, bubblewrap, and the uid maps that let a
# user who is not root make it.
set -euo pipefail

packages=(
    cmake ninja-build
    gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    gcc-mingw-w64-i686-win32 g++-mingw-w64-i686-win32
    googletest
    wine wine64 wine32:i386 fonts-wine
    xvfb x11-utils imagemagick
    xserver-xorg-core xserver-xorg-video-dummy libxinerama1:i386
    python3 zip unzip
    clang-format-14 clang-tidy-14 shellcheck
    mmdebstrap bubblewrap uidmap
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
needs_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=1

if [[ ${#missing[@]} -eq 0 && $needs_i386 -eq 0 ]]; then
    echo "install-deps: everything is installed"
    exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || {
        echo "install-deps: missing ${missing[*]}; run this as root to install them" >&2
        exit 1
    }
    sudo=(sudo)
fi

if [[ $needs_i386 -eq 1 ]]; then
    echo "install-deps: enabling the i386 architecture"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
[[ $needs_i386 -eq 1 ]] && "${sudo[@]}" dpkg --add-architecture i386
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
