#!/usr/bin/env bash
# Installs the Debian packages of make test-desktops, asking apt only for those that are missing:
# KDE Plasma and GNOME Shell with the AppIndicator extension, which are too large for make test.
set -euo pipefail

packages=(
  # KDE Plasma: the window manager, kded5 (whose module is the StatusNotifierWatcher), and
  # plasmashell with its desktop shell, whose default layout has a panel with the system tray
  kwin-x11 plasma-workspace plasma-desktop
  # GNOME Shell as a headless Wayland compositor with XWayland, the AppIndicator extension
  # (Ubuntu's default desktop shows tray icons through it), and dconf, where gsettings keeps
  # which extensions are enabled
  gnome-shell gnome-shell-extension-appindicator xwayland dconf-service dconf-gsettings-backend
  libglib2.0-bin
  # both: a private session bus and the tests' stand-in notification service
  dbus-daemon python3-dbus python3-gi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Please run as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
