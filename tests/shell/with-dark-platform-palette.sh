#!/usr/bin/env bash
# Runs a command with a dark palette from the platform itself: qt6ct as Qt's platform
# theme, with its "darker" colour scheme and the Fusion style, configured in a config
# folder of its own. Exits 77 (skipped) where qt6ct is not installed.
# Usage: with-dark-platform-palette.sh command [args...]
set -euo pipefail
scheme=/usr/share/qt6ct/colors/darker.conf
if [ ! -f "$scheme" ] || [ -z "$(find /usr/lib -path '*platformthemes/libqt6ct.so' -print -quit 2>/dev/null)" ]; then
  echo "qt6ct is not installed" >&2
  exit 77
fi
config="$(mktemp -d "${TMPDIR:-/tmp}/ferrywell-qt6ct.XXXXXX")"
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/qt6ct"
cat >"$config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=$scheme
custom_palette=true
style=Fusion
CONF
export XDG_CONFIG_HOME="$config"
export QT_QPA_PLATFORMTHEME=qt6ct
"$@"
