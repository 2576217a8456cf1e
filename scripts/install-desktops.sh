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

exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
