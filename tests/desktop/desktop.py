"""A throw-away X desktop (Xvfb, openbox, a tray host) and a runner for the program on it.

Only the Python standard library and the X command-line tools are used, so the harness runs
wherever the program's own build dependencies and those tools are installed.
"""

import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
WINDOW_CAPTION = "MERIDAX - Tallowby"
ERROR_BOX_NAME = "Tallowby"
DEFAULT_TIMEOUT = 10.0

# The tray menu's commands top to bottom; separators and hidden entries take no key press.
MENU_ENTRIES = ("Show Form", "Copy to Clipboard", "Open Log File", "Settings...", "Online Help",
                "Send Feedback...", "About...", "Exit")
# Once the update check has ended, its switch stands below Settings.
MENU_ENTRIES_AFTER_CHECK = MENU_ENTRIES[:4] + ("Update Notifications",) + MENU_ENTRIES[4:]

TRAYER = [
    "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
    "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true",
    "--transparent", "false", "--tint", "0x333333",
]


def build_folder(argv):
    """The build folder a test script was given, once it holds the built program."""
    if len(argv) < 2 or argv[1].startswith("-"):
        sys.exit(f"usage: {argv[0]} <build-dir> [unittest arguments]")
    folder = os.path.abspath(argv[1])
    binary = os.path.join(folder, "tallowby")
    if not os.access(binary, os.X_OK):
        sys.exit(f"{binary} is not an executable; build the program first")
    return folder


class DesktopError(RuntimeError):
    pass


class ExpectationFailed(DesktopError, AssertionError):
    """The program did not do what was waited for; unittest reports it as a failure."""


def wait_for(probe, what, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Calls probe until it returns something truthy and returns that.

    The last value seen goes into the error so a failure shows how far things got; what may
    be a function, so that the message can describe the state at the time of the failure.
    """
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() >= deadline:
            what = what() if callable(what) else what
            raise ExpectationFailed(f"timed out after {timeout:g} s waiting for {what}; "
                                    f"last seen: {last!r}")
        time.sleep(interval)


def never(probe, what, duration):
    """Fails as soon as probe returns something truthy within duration seconds.

    Only for things that do not happen at all: a later appearance would go unseen.
    """
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        seen = probe()
        if seen:
            what = what() if callable(what) else what
            raise ExpectationFailed(f"{what}: {seen!r}")
        time.sleep(0.05)


def _stop(process, timeout=5.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout)


def _stop_group(process, timeout=5.0):
    """Stops a process started as a group leader, with whatever it spawned."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout)


def _gone(pid):
    """Whether the process has ended, reaped or not."""
    try:
        with open(f"/proc/{pid}/stat") as file:
            # The state follows the command name, which is in brackets and may hold blanks.
            return file.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def _stop_detached(pid, timeout=5.0):
    """Stops a process that is no child of this one; whoever adopted it reaps it."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if _gone(pid):
                return
            time.sleep(0.05)


class Helpers:
    """A temporary folder and the processes a harness starts in it from _start(), each a group
    leader with its output in a log file of its own there. Leaving stops them, with whatever
    they spawned, last started first, and removes the folder, also when _start() fails."""

    folder_prefix = "tallowby-"

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)
        self._processes = []
        self._logs = []
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self._processes):
            _stop_group(process)
        self._processes.clear()
        for log in self._logs:
            log.close()
        self._logs.clear()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def spawn(self, argv, env, name, **kwargs):
        log = open(os.path.join(self.folder, name + ".log"), "wb")
        self._logs.append(log)
        # A group of its own lets leaving take down helpers the process forks.
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True, **kwargs)
        self._processes.append(process)
        return process

    def end(self, process):
        """Stops one of them before the others."""
        _stop_group(process)

    def wait_started(self, probe, what, timeout=DEFAULT_TIMEOUT):
        """wait_for, with the end of every helper's log in the error when it times out."""
        try:
            return wait_for(probe, what, timeout)
        except ExpectationFailed as error:
            logs = []
            for log in self._logs:
                log.flush()
                with open(log.name, encoding="utf-8", errors="replace") as file:
                    logs.append(f"--- {os.path.basename(log.name)}:\n{file.read()[-2000:]}")
            raise DesktopError("\n".join([str(error)] + logs)) from None


class VirtualDesktop(Helpers):
    """Xvfb on a display number the X server picks itself, with openbox and trayer.

    tray=False leaves out the tray host; window_manager=False leaves out both, for a test
    that starts the window manager itself (start_window_manager) at a moment of its choice.
    """

    folder_prefix = "tallowby-desktop-"

    def __init__(self, tray=True, window_manager=True):
        self.tray = tray
        self.window_manager = window_manager
        self.display = None

    def _start(self):
        read_end, write_end = os.pipe()
        try:
            # Without -noreset the server starts over whenever its last client leaves, and a
            # probe that comes and goes before openbox connects makes openbox's attempt fail.
            xvfb = self.spawn(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
                dict(os.environ), "xvfb", pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise DesktopError(f"Xvfb did not report a display (exit status {xvfb.wait(5)})")
        self.display = ":" + number.decode()

        # openbox reads rc.xml from XDG_CONFIG_HOME; a folder of its own keeps a user's
        # configuration from changing key and mouse bindings under the tests.
        wm_home = os.path.join(self.folder, "wm")
        os.makedirs(wm_home)
        self._wm_env = self.env(HOME=wm_home, XDG_CONFIG_HOME=os.path.join(wm_home, ".config"),
                                XDG_CACHE_HOME=os.path.join(wm_home, ".cache"),
                                XDG_DATA_HOME=os.path.join(wm_home, ".local", "share"))
        if not self.window_manager:
            return
        self.start_window_manager()
        self.wait_started(
            lambda: self._root_has("_NET_SUPPORTING_WM_CHECK", "window id") and self.work_area(),
            "openbox to take the screen")

        if self.tray:
            self.spawn(TRAYER, self._wm_env, "trayer")
            self.wait_strut("the tray")

    def start_window_manager(self):
        """Starts openbox without waiting for it to take the screen."""
        self.spawn(["openbox", "--sm-disable"], self._wm_env, "openbox")

    def wait_strut(self, what, starter=None):
        """Waits until the work area shrinks, as it does once openbox honours a panel's strut;
        a timeout shows the logs of starter's helpers, by default this desktop's."""
        (starter or self).wait_started(
            lambda: (area := self.work_area()) and area[3] < SCREEN_HEIGHT,
            f"{what} to reserve its strut")

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def run(self, *argv, timeout=DEFAULT_TIMEOUT, check=True):
        """Runs an X tool against this display and returns its stdout."""
        result = subprocess.run(argv, env=self.env(), capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise DesktopError(f"{' '.join(argv)} exited with {result.returncode}: "
                               f"{result.stderr.strip()}")
        return result.stdout

    def _root_has(self, name, text):
        return text in self.run("xprop", "-root", name, check=False)

    def work_area(self):
        """(x, y, width, height) of the first desktop's work area, or None before it is set."""
        values = cardinals(self.run("xprop", "-root", "_NET_WORKAREA", check=False))
        return tuple(values[:4]) if values and len(values) >= 4 else None

    def screenshot(self, path):
        """Saves the whole screen as a PNG at path and returns it for reading pixels."""
        self.run("import", "-window", "root", path, timeout=30)
        return Screenshot(path)

    def screenshot_when(self, path, accept, what, timeout=DEFAULT_TIMEOUT):
        """Takes screenshots until accept(screenshot) holds: a window is painted some time
        after it is mapped, and the last screenshot stays at path either way."""
        def probe():
            shot = self.screenshot(path)
            return shot if accept(shot) else None
        return wait_for(probe, what, timeout, interval=0.1)

    def wait_repaint(self, window, path, timeout=DEFAULT_TIMEOUT):
        """Waits until the window's client area looks different from now.

        The uptime text changes every second, so a changed picture shows that the program's
        event loop has run past everything the X server sent it before this call.
        """
        x, y, width, height = self.client_geometry(window)
        before = self.screenshot(path).region(x, y, width, height)
        return self.screenshot_when(path, lambda shot: shot.region(x, y, width, height) != before,
                                    f"window {window} to repaint", timeout)

    def watch_maps(self):
        """Records what happens to top-level windows from now on (see MapWatch)."""
        return MapWatch(self, os.path.join(self.folder, f"xev-{time.monotonic_ns()}.log"))

    # Windows.

    def find_windows(self, name_regex, pid=None, visible=False):
        """Ids of windows named by the regular expression, of process pid when given.

        Qt also gives its hidden client-leader window the application's name, so a search
        for a dialog by name alone may find that one too; visible=True leaves it out.
        """
        argv = ["xdotool", "search", "--all"]
        if visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        out = self.run(*argv, "--name", name_regex, check=False)
        return [int(w) for w in out.split()]

    def visible_popups(self):
        """Ids of the override-redirect windows on screen now (menus, tool tips, balloons),
        whichever program they belong to."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", "", check=False)
        return {int(w) for w in out.split() if self.is_popup(int(w))}

    def window_name(self, window):
        out = self.run("xprop", "-id", str(window), "_NET_WM_NAME", check=False)
        match = re.search(r'= "(.*)"$', out.strip())
        return match.group(1) if match else None

    def parent(self, window):
        match = re.search(r"Parent window id: (0x[0-9a-f]+)",
                          self.run("xwininfo", "-children", "-id", str(window), check=False))
        return int(match.group(1), 16) if match else 0

    def in_tray(self, window):
        """Whether the window sits, however deep, inside the tray host's panel."""
        while window:
            window = self.parent(window)
            if window and "trayer" in (self.property(window, "WM_CLASS") or ""):
                return True
        return False

    def window_info(self, window):
        return self.run("xwininfo", "-id", str(window), check=False)

    def exists(self, window):
        return "Map State:" in self.window_info(window)

    def is_viewable(self, window):
        return "Map State: IsViewable" in self.window_info(window)

    def is_popup(self, window):
        """Menus, tool tips and balloons bypass the window manager."""
        return "Override Redirect State: yes" in self.window_info(window)

    def property(self, window, name):
        """xprop's text for one property after "=", or None when it is not set."""
        out = self.run("xprop", "-id", str(window), name, check=False).strip()
        if "=" not in out:
            return None
        return out.split("=", 1)[1].strip()

    def atoms(self, window, name):
        value = self.property(window, name)
        return [a.strip() for a in value.split(",")] if value else []

    def client_geometry(self, window):
        info = self.window_info(window)
        fields = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            match = re.search(rf"^\s*{key}:\s*(-?\d+)", info, re.M)
            if not match:
                return None
            fields[key] = int(match.group(1))
        return (fields["Absolute upper-left X"], fields["Absolute upper-left Y"],
                fields["Width"], fields["Height"])

    def frame_extents(self, window):
        values = cardinals(self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS",
                                    check=False))
        return tuple(values) if values and len(values) == 4 else None

    def outer_geometry(self, window):
        """(x, y, width, height) of the window with the frame openbox puts round it."""
        client = self.client_geometry(window)
        extents = self.frame_extents(window)
        if client is None or extents is None:
            return None
        left, right, top, bottom = extents
        x, y, width, height = client
        return (x - left, y - top, width + left + right, height + top + bottom)

    def wait_outer_geometry(self, window, predicate, what, timeout=DEFAULT_TIMEOUT):
        """The outer geometry once predicate accepts it; start-up places the window twice, so
        a single early reading can be the first, provisional placement."""
        def probe():
            geometry = self.outer_geometry(window)
            return geometry if geometry and predicate(geometry) else None
        try:
            return wait_for(probe, what, timeout)
        except ExpectationFailed as error:
            raise ExpectationFailed(f"timed out after {timeout:g} s waiting for {what}; outer "
                                    f"geometry is {self.outer_geometry(window)}") from error

    def key(self, window, keys):
        """Activates the window, then types keys, blank-separated, into it in turn."""
        self.run("xdotool", "windowactivate", "--sync", str(window), "key", "--clearmodifiers",
                 *keys.split())

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def drag(self, x, y, steps, button=1):
        """Presses button at x, y, moves by each (dx, dy) step in turn, and releases."""
        argv = ["xdotool", "mousemove", str(x), str(y), "mousedown", str(button)]
        for dx, dy in steps:
            argv += ["mousemove_relative", "--", str(dx), str(dy)]
        self.run(*argv, "mouseup", str(button))


class MapWatch:
    """Records, through xev, what happens to the root window's children from now on.

    A window that is mapped and withdrawn again within milliseconds is gone before any poll
    could see it, and even a spy on _NET_CLIENT_LIST can miss it: xprop reads the list when
    it gets round to it, after both changes. The events themselves are not lost.
    """

    MARKER = "_TALLOWBY_WATCH_READY"

    def __init__(self, desktop, path):
        self.desktop = desktop
        self.path = path
        self._process = None

    def __enter__(self):
        self._log = open(self.path, "wb")
        self._process = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event", "property"],
            env=self.desktop.env(), stdout=self._log, stderr=subprocess.DEVNULL)

        # xev says nothing once it listens; a property change on the root shows when it does.
        def ready():
            self.desktop.run("xprop", "-root", "-f", self.MARKER, "8s", "-set", self.MARKER, "1")
            return self.MARKER in self._text()
        wait_for(ready, "xev to listen on the root window")
        return self

    def __exit__(self, *exc):
        _stop(self._process)
        self._log.close()
        return False

    def _text(self):
        with open(self.path, encoding="ascii", errors="replace") as file:
            return file.read()

    def events(self):
        """(event name, window, synthetic) for each event so far, oldest first."""
        events = []
        for block in self._text().split("\n\n"):
            kind = re.match(r"\s*(\w+) event, serial \d+, synthetic (\w+)", block)
            window = re.search(r"(?:event|parent) 0x[0-9a-f]+, window (0x[0-9a-f]+)", block)
            if kind and window:
                events.append((kind.group(1), int(window.group(1), 16), kind.group(2) == "YES"))
        return events

    def withdrawn(self):
        """Windows their own program has withdrawn after mapping them.

        ICCCM has a client that hides a top-level window also send the root a synthetic
        UnmapNotify, whether or not the window manager had got round to framing it.
        """
        return {window for kind, window, synthetic in self.events()
                if kind == "UnmapNotify" and synthetic}


class Screenshot:
    """A saved PNG with its pixels at hand."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as file:
            header = file.read(24)
        # Width and height open the IHDR chunk, right after the 8-byte signature.
        self.width, self.height = struct.unpack(">II", header[16:24])
        self._rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                                   capture_output=True, check=True, timeout=30).stdout
        if len(self._rgb) != self.width * self.height * 3:
            raise DesktopError(f"{path}: {len(self._rgb)} bytes of RGB for "
                               f"{self.width}x{self.height}")

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self._rgb[at:at + 3])

    def count(self, colour):
        """How many pixels have exactly this (red, green, blue) colour."""
        pixel, found, at = bytes(colour), 0, -1
        while (at := self._rgb.find(pixel, at + 1)) != -1:
            found += at % 3 == 0
        return found

    def region(self, x, y, width, height):
        """The raw RGB rows of a rectangle, for telling whether it changed."""
        return b"".join(self._rgb[((y + row) * self.width + x) * 3:
                                  ((y + row) * self.width + x + width) * 3]
                        for row in range(height))


def cardinals(xprop_output):
    if "=" not in xprop_output:
        return None
    return [int(v) for v in re.findall(r"-?\d+", xprop_output.split("=", 1)[1])]


class LocalMakerServer:
    """tests/online/maker_server.py on the loopback port the local-maker build talks to.

    Scripted through its state folder: script() sets the replies to the coming requests,
    requests() reads back what each one carried.
    """

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "online",
                          "maker_server.py")

    def __init__(self, build_dir):
        self.port = int(os.environ.get("TALLOWBY_TEST_MAKER_PORT", "47613"))
        self._certificates = os.path.join(build_dir, "tests", "online", "certificates")
        self._process = None

    def __enter__(self):
        self.state = tempfile.mkdtemp(prefix="tallowby-maker-")
        self._process = subprocess.Popen(
            [sys.executable, self.SCRIPT, "--state", self.state, "--port", str(self.port),
             "--certificate", os.path.join(self._certificates, "server.pem"),
             "--key", os.path.join(self._certificates, "server-key.pem")],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        if not self._process.stdout.readline().strip():
            raise DesktopError(f"the maker test server did not start on port {self.port}")
        return self

    def __exit__(self, *exc):
        _stop(self._process)
        self._process.stdout.close()
        shutil.rmtree(self.state, ignore_errors=True)
        return False

    @property
    def site(self):
        return f"http://localhost:{self.port}"

    def script(self, replies):
        """Sets the replies to the coming requests and forgets those recorded so far."""
        try:
            os.remove(os.path.join(self.state, "requests.jsonl"))
        except FileNotFoundError:
            pass
        path = os.path.join(self.state, "script.json")
        with open(path + ".new", "w", encoding="utf-8") as file:
            json.dump(replies, file)
        os.replace(path + ".new", path)

    def requests(self):
        try:
            with open(os.path.join(self.state, "requests.jsonl"), encoding="utf-8") as file:
                return [json.loads(line) for line in file]
        except FileNotFoundError:
            return []


class Tallowby:
    """The program under test with a home folder of its own.

    Settings live at $XDG_CONFIG_HOME/MERIDAX/Tallowby/settings.ini; the folder is removed on
    exit together with whatever the program wrote there.
    """

    # What the program's command line starts with: another user's, say.
    launch_prefix = ()

    def __init__(self, desktop, binary, home_prefix="tallowby-home-"):
        self.desktop = desktop
        self.binary = binary
        self.process = None
        self.home = tempfile.mkdtemp(prefix=home_prefix)
        self.config_home = os.path.join(self.home, ".config")
        self.data_folder = os.path.join(self.config_home, "MERIDAX", "Tallowby")
        self.settings_path = os.path.join(self.data_folder, "settings.ini")
        self.log_path = os.path.join(self.data_folder, "log.txt")
        self.output_path = os.path.join(self.home, "output.txt")
        self._output = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.terminate()
        # A restart leaves a copy that is no child of this runner.
        for pid in self.instances():
            _stop_detached(pid)
        shutil.rmtree(self.home, ignore_errors=True)
        return False

    def write_settings(self, values):
        """Writes [Settings] with values (pairs or a dict) as the program's own files look."""
        items = values.items() if isinstance(values, dict) else values
        os.makedirs(self.data_folder, exist_ok=True)
        lines = ["[Settings]"] + [f"{key}={value}" for key, value in items]
        with open(self.settings_path, "w", newline="") as file:
            file.write("\r\n".join(lines) + "\r\n")

    def settings_text(self):
        try:
            with open(self.settings_path, encoding="utf-8", newline="") as file:
                return file.read()
        except FileNotFoundError:
            return None

    def settings(self):
        """Keys of [Settings] lower-cased, mapped to their text; empty without a file."""
        text = self.settings_text() or ""
        values = {}
        in_section = False
        for line in text.splitlines():
            stripped = line.strip()
            if stripped.startswith("[") and stripped.endswith("]"):
                in_section = stripped[1:-1].strip().lower() == "settings"
            elif in_section and "=" in line and not stripped.startswith(";"):
                key, value = line.split("=", 1)
                values.setdefault(key.strip().lower(), value.strip())
        return values

    def setting(self, key):
        return self.settings().get(key.lower())

    @property
    def update_record_path(self):
        return os.path.join(self.home, ".local", "state", "MERIDAX", "Tallowby",
                            "update-state.ini")

    def update_record(self):
        """The update-state record's text, or None before the first check."""
        try:
            with open(self.update_record_path, encoding="utf-8") as file:
                return file.read()
        except FileNotFoundError:
            return None

    def log_bytes(self):
        try:
            with open(self.log_path, "rb") as file:
                return file.read()
        except FileNotFoundError:
            return b""

    def log_lines(self):
        """log.txt's lines split at CR LF only, so that other line ends show up in them."""
        lines = self.log_bytes().decode("utf-8", "replace").split("\r\n")
        return lines[:-1] if lines[-1] == "" else lines

    def environment(self):
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = self.desktop.env(
            HOME=self.home,
            XDG_CONFIG_HOME=self.config_home,
            XDG_RUNTIME_DIR=runtime,
            XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
            XDG_STATE_HOME=os.path.join(self.home, ".local", "state"),
            # A bus address that leads nowhere: the program must not reach the caller's
            # session bus, and libdbus must not autolaunch a bus that would outlive the test.
            DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"),
        )
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                     "XDG_CURRENT_DESKTOP", "SESSION_MANAGER", "QT_SCALE_FACTOR",
                     "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                     "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI"):
            env.pop(name, None)
        return env

    def start(self, binary=None, env=None):
        """Starts the program; env adds to or overrides its environment."""
        if self._output is not None:
            self._output.close()
        self._output = open(self.output_path, "ab")
        environment = self.environment()
        environment.update(env or {})
        self.process = subprocess.Popen([*self.launch_prefix, binary or self.binary],
                                        env=environment,
                                        cwd=self.home, stdin=subprocess.DEVNULL,
                                        stdout=self._output, stderr=subprocess.STDOUT)
        return self

    def output(self):
        try:
            with open(self.output_path, encoding="utf-8", errors="replace") as file:
                return file.read()
        except FileNotFoundError:
            return ""

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        return self.process.wait(timeout)

    def window(self, timeout=DEFAULT_TIMEOUT):
        """The uptime window's id, once it exists."""
        return self._wait_window(f"^{WINDOW_CAPTION}$", False, timeout)

    def shown_window(self, pid=None, timeout=DEFAULT_TIMEOUT):
        """The uptime window's id once it is on screen; pid picks a copy other than the one
        started here."""
        pid = pid or self.process.pid
        return wait_for(lambda: self.desktop.find_windows(f"^{WINDOW_CAPTION}$", pid=pid,
                                                          visible=True),
                        f"the uptime window of process {pid} on screen", timeout)[0]

    def visible_windows(self):
        """Ids of the program's windows that are on screen now."""
        out = self.desktop.run("xdotool", "search", "--onlyvisible", "--pid",
                               str(self.process.pid), check=False)
        return {int(w) for w in out.split()}

    def new_windows(self, action, what, timeout=DEFAULT_TIMEOUT):
        """Runs action and returns the ids of the program's windows it brought on screen."""
        before = self.visible_windows()
        action()
        return wait_for(lambda: self.visible_windows() - before, what, timeout)

    def tray_icon(self, timeout=DEFAULT_TIMEOUT):
        """The id of the program's window that the tray host has embedded."""
        return wait_for(lambda: [w for w in self.visible_windows() if self.desktop.in_tray(w)],
                        "the program's icon in the tray", timeout)[0]

    def click_tray_icon(self, button, at=(0.5, 0.5)):
        """Clicks the icon at a point given as fractions of its width and height."""
        x, y, width, height = self.desktop.client_geometry(self.tray_icon())
        self.desktop.click(x + int(width * at[0]), y + int(height * at[1]), button)

    def open_tray_menu(self):
        """Right-clicks the tray icon and returns the id of the menu that comes up."""
        return self._popup(lambda: self.click_tray_icon(3), "the tray icon's menu")

    def open_window_menu(self):
        """Right-presses inside the uptime window and returns the id of the menu that comes up;
        without a tray this is the only way to the commands."""
        x, y, _, _ = self.desktop.client_geometry(self.shown_window())
        return self._popup(lambda: self.desktop.click(x + 20, y + 20, 3), "the window's menu")

    def _popup(self, action, what):
        # Waits for a popup rather than for any new window: a program still coming up (its
        # window shown after a start-up error box, say) maps other windows meanwhile.
        before = self.visible_windows()
        action()
        menus = wait_for(lambda: [w for w in self.visible_windows() - before
                                  if self.desktop.is_popup(w)], what)
        if len(menus) != 1:
            raise ExpectationFailed(f"one popup window for {what}, got {menus}")
        return menus[0]

    def choose_from_tray_menu(self, entry, entries=MENU_ENTRIES):
        self._choose(self.open_tray_menu(), entry, entries)

    def choose_from_window_menu(self, entry, entries=MENU_ENTRIES):
        self._choose(self.open_window_menu(), entry, entries)

    def _choose(self, menu, entry, entries):
        """Picks one of entries with the keyboard, which the open menu has grabbed. The update
        check's entry comes up below Settings... when the check ends, so the entries below it
        are reached from the bottom and those above from the top: either way whether or not
        the check has ended meanwhile."""
        index = entries.index(entry)
        if index > entries.index("Settings..."):
            keys = ["Up"] * (len(entries) - index)
        else:
            keys = ["Down"] * (index + 1)
        self.desktop.run("xdotool", "key", *keys, "Return")
        wait_for(lambda: not self.desktop.is_viewable(menu), "the menu to close")

    def instances(self):
        """Pids of every running copy of the binary with this home, started here or not."""
        binary = os.path.realpath(self.binary)
        found = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                if os.readlink(f"/proc/{name}/exe") != binary or _gone(int(name)):
                    continue
                with open(f"/proc/{name}/environ", "rb") as file:
                    environ = file.read().split(b"\0")
            except OSError:
                continue
            if b"HOME=" + os.fsencode(self.home) in environ:
                found.append(int(name))
        return found

    def error_box(self, timeout=DEFAULT_TIMEOUT):
        """The id of the program's message box, once it is on screen."""
        return self._wait_window(f"^{ERROR_BOX_NAME}$", True, timeout)

    def _wait_window(self, name_regex, visible, timeout):
        def probe():
            if not self.running():
                raise ExpectationFailed(f"the program exited with {self.process.returncode} "
                                        f"before a window named {name_regex!r} appeared; "
                                        f"output:\n{self.output()}")
            return self.desktop.find_windows(name_regex, pid=self.process.pid, visible=visible)
        return wait_for(probe, f"a window named {name_regex!r}", timeout)[0]

    def terminate(self):
        if self.process is not None:
            _stop(self.process)
        if self._output is not None:
            self._output.close()
            self._output = None
