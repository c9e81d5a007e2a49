#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need; installs
# only what is missing, so it is quick and safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libicu-dev libcurl4-openssl-dev zlib1g-dev libarchive-dev libcpp-httplib-dev
  shared-mime-info unzip curl
  libgtest-dev
  qt6-svg-dev libxcb1-dev libsecret-1-dev libqrencode-dev libdeflate-dev qt6-qpa-plugins adwaita-icon-theme
  dbus dbus-x11 gnome-keyring xvfb xauth xclip zbar-tools fonts-dejavu-core
  openbox xdotool imagemagick x11-utils at-spi2-core python3-pyatspi dunst librsvg2-common
  desktop-file-utils appstream libglib2.0-bin
  libxcb-damage0-dev libxcb-xinput-dev
  python3-gi gir1.2-dbusmenu-glib-0.4
  qt6ct
  exfat-fuse exfatprogs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
