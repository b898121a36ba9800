#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Ravendole need.
# Runs as root, or through sudo for a normal user; does nothing when all are present.
set -euo pipefail

packages=(
    # build
    cmake ninja-build ccache g++ pkg-config make
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev libzip-dev libxlsxwriter-dev libssl-dev zlib1g-dev libpci-dev
    # run: icons, fonts, SVG icons, the platform theme
    adwaita-icon-theme libqt6svg6 fonts-dejavu-core qt6-translations-l10n
    # tests: FAT volumes mounted through FUSE on loop devices (case folding, no permissions)
    dosfstools fusefat
    # tests: ext4 images (reserved blocks), processes killed at a chosen system call
    e2fsprogs strace
    # headless runs and screenshots
    xvfb xauth imagemagick
    # the Debian package (shared-library dependencies), the menu entry check, the icon sizes,
    # the screenshots' window manager
    dpkg-dev file desktop-file-utils librsvg2-bin openbox xdotool
    # end-to-end run (with openbox and xdotool above): the accessibility bus and its reader, unshare
    x11-utils dbus at-spi2-core python3 python3-dbus util-linux
    # make compare: the reference search tool
    fd-find
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
