"""Shows the program on a throw-away X desktop and saves screenshots of it.

Usage: python3 demo.py <build-dir> [seconds]
Writes <build-dir>/demo-default.png and <build-dir>/demo-styled.png and prints their paths.
"""

import os
import sys
import time

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Tallowby, VirtualDesktop  # noqa: E402


def show(build_dir, name, settings, seconds, drag=None):
    path = os.path.join(build_dir, f"demo-{name}.png")
    with VirtualDesktop() as desktop, Tallowby(desktop, os.path.join(build_dir, "tallowby")) as app:
        if settings:
            app.write_settings(settings)
        app.start()
        window = app.window()
        # Start-up places the window again once the frame is known; a drag before that
        # would be undone.
        _, _, area_width, _ = desktop.work_area()
        desktop.wait_outer_geometry(window, lambda g: g[0] + g[2] == area_width,
                                    "the window at its default place")
        if drag:
            x, y, _, _ = desktop.client_geometry(window)
            desktop.drag(x + 20, y + 20, drag)
        # Let the uptime tick over a few times, as someone watching would see it.
        time.sleep(seconds)
        desktop.wait_repaint(window, path)
        if app.settings_text():
            print(f"settings.ini after {name}:\n{app.settings_text().strip()}")
    print(path)
    return path


def main(argv):
    if len(argv) < 2:
        sys.exit(f"usage: {argv[0]} <build-dir> [seconds]")
    build_dir = os.path.abspath(argv[1])
    seconds = float(argv[2]) if len(argv) > 2 else 2.0
    show(build_dir, "default", None, seconds)
    show(build_dir, "styled",
         {"Transparency": 178, "BackgroundColor": "clSkyBlue", "Fontsize": 14}, seconds,
         drag=[(-100, -80)] * 4)


if __name__ == "__main__":
    main(sys.argv)
