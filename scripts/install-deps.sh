#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tallowby need,
# asking apt only for those that are missing.
set -euo pipefail

packages=(
  # build
  cmake make g++ pkg-config binutils
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libxcb1-dev
  libcurl4-openssl-dev libpcre2-dev libsystemd-dev libseccomp-dev
  # Qt's CMake files look for XKB's headers on behalf of Qt's private Gui module, which the
  # program does not use, and print "Could NOT find XKB" at every configure without them; the
  # library itself is already there, a dependency of Qt's Gui module
  libxkbcommon-dev
  # run
  qt6-qpa-plugins libqt6svg6 fonts-dejavu-core fonts-dejavu-extra xdg-utils ca-certificates
  # tests: format and tidy checks, virtual desktop, driving it from outside
  clang-format clang-tidy python3 openssl xvfb openbox trayer xdotool xclip x11-utils
  x11-xserver-utils imagemagick
  # packaging: icons drawn from SVG, the .deb's library dependencies (dpkg-shlibdeps, which
  # CPack feeds through file), and the checks of the package, its desktop entry and metadata
  librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream
  # tests: real panels (StatusNotifierItem hosts and an X11 tray) on a private session bus,
  # with a stand-in notification service written in Python
  xfce4-panel xfconf lxqt-panel dbus-daemon python3-dbus python3-gi
  # fuzz targets: clang and its libFuzzer and sanitizer run-time libraries
  clang libclang-rt-14-dev
  # benchmarks: the start-up one learns when a window is first drawn from the X server's damage
  # reports
  libxcb-damage0-dev
  # Wayland: Qt's Wayland platform for a session without XWayland; weston with XWayland for the
  # tests, which run it in a mount namespace of its own (mount, unshare)
  qt6-wayland weston xwayland mount util-linux
  # tiling and late panels: sway (headless, run as an unprivileged user through setpriv) with
  # waybar, dunst and grim for its screenshots; tint2 and polybar on the X desktop
  sway waybar dunst grim tint2 polybar
)

exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
