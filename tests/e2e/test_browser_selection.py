"""The real korvane against a real Chromium on a private desktop with a window manager: the user
double-clicks a wallet address on a local page and presses Ctrl+C. On an ordinary copy the guard
sees the selected address on the clipboard; when the page's copy handler puts another address
there, the guard reads the selection over the accessibility bus and warns."""

import json
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import run_tests, Desktop, Timeout, wait_for  # noqa: E402
from test_resident import tray_icon, warning_panel, write_settings  # noqa: E402

KORVANE = None
SCREENSHOTS = None
PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages", "payment.html")

TRUSTED = "0x52908400098527886E0F7030069857D2E4169EE7"  # the page's first address, saved by the user
SELECTED = "0x8617E340B3D01FA5F11F306F4090FD50E238070D"  # the page's second address
ATTACKER = "0xde709f2102306220921060314715629080e2fb77"  # what the page's copy handler puts instead

SINCE_2001 = 978307200  # seconds from the Unix epoch to the findings' reference date

YELLOW = lambda r, g, b: r > 230 and g > 230 and b < 40  # noqa: E731 (the first address's background)
CYAN = lambda r, g, b: r < 40 and g > 230 and b > 230  # noqa: E731 (the second address's background)


def chromium():
    return shutil.which("chromium")


def findings(desktop):
    path = os.path.join(desktop.env["XDG_DATA_HOME"], "Korvane", "findings.json")
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return []


def with_title(desktop, title):
    return [f for f in findings(desktop) if f["title"] == title]


def screen(desktop):
    """The whole screen as rows of RGB bytes."""
    data = desktop.run(["import", "-window", "root", "-depth", "8", "rgb:-"]).stdout
    return data if len(data) == desktop.width * desktop.height * 3 else None


def centre_of(desktop, colour):
    """The centre of the screen's area in the given colour, or None when it shows fewer than 200
    such pixels (every other pixel of every other row is looked at)."""
    data = screen(desktop)
    if not data:
        return None
    xs, ys = [], []
    stride = desktop.width * 3
    for y in range(0, desktop.height, 2):
        row = data[y * stride:(y + 1) * stride]
        for x in range(0, desktop.width, 2):
            if colour(row[3 * x], row[3 * x + 1], row[3 * x + 2]):
                xs.append(x)
                ys.append(y)
    if len(xs) < 200:
        return None
    return sum(xs) // len(xs), sum(ys) // len(ys)


def within(seconds, predicate):
    """Whether predicate comes true within the time."""
    try:
        return bool(wait_for(predicate, timeout=seconds))
    except Timeout:
        return False


def active_window_class(desktop):
    active = desktop.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout.decode()
    window = active.rsplit(" ", 1)[-1].strip()
    if not window.startswith("0x") or int(window, 16) == 0:
        return ""
    return desktop.run(["xprop", "-id", window, "WM_CLASS"]).stdout.decode()


class BrowserSelection(unittest.TestCase):
    def copy_address(self, desktop, colour, address):
        """Double-clicks the address shown on the colour, then presses Ctrl+C in the browser. Like a
        user, it clicks again while the page has not selected the address yet (the browser puts a
        selection into PRIMARY) and presses Ctrl+C again while the clipboard has not changed."""
        # Where the page settled: the same place on two looks in a row.
        seen = []

        def settled():
            seen.append(centre_of(desktop, colour))
            return seen[-1] if len(seen) > 1 and seen[-1] and seen[-1] == seen[-2] else None

        x, y = wait_for(settled, timeout=60, interval=0.3, what="the address on the page")
        for attempt in range(3):
            desktop.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"])
            if within(5, lambda: self.selection(desktop, "primary") == address):
                break
        else:
            self.fail(f"the page did not select {address}")
        wait_for(lambda: "chromium" in active_window_class(desktop).lower(), what="Chromium in front")
        before = self.selection(desktop, "clipboard")
        for attempt in range(3):
            self.copied_at = time.time()
            desktop.key("ctrl+c")
            if within(5, lambda: self.selection(desktop, "clipboard") != before):
                return
        self.fail("Ctrl+C did not change the clipboard")

    def selection(self, desktop, name):
        return desktop.run(["xclip", "-selection", name, "-o"]).stdout.decode()

    @unittest.skipUnless(chromium(), "chromium is not installed")
    def test_a_copy_handler_that_swaps_the_selected_address_is_caught_and_an_honest_copy_is_not(self):
        with Desktop(window_manager=True) as desktop:
            try:
                self.copies_in_chromium(desktop)
            except BaseException:
                desktop.screenshot(os.path.join(SCREENSHOTS, "e2e-browser-failure.png"))
                raise

    def copies_in_chromium(self, desktop):
        write_settings(desktop, "[General]\nonboardingDone=true\ncopyHijackCheckOn=true\n")
        support = os.path.join(desktop.env["XDG_DATA_HOME"], "Korvane")
        os.makedirs(support)
        with open(os.path.join(support, "address-book.json"), "w") as f:
            json.dump([{"id": "6F1C2A4E-3B5D-4E8F-9A10-1B2C3D4E5F60", "label": "Savings",
                        "address": {"chain": "Ethereum / EVM", "value": TRUSTED}}], f)
        # What the "Allow Accessibility" action does: the accessibility bus reports itself on.
        desktop.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                     "variant:boolean:true"])

        desktop.start([KORVANE], extra_env={"KORVANE_TRAY_WAIT_MS": "20000"},
                      log=os.path.join(SCREENSHOTS, "browser-selection.log"))
        desktop.start([chromium(), "--no-sandbox", f"--user-data-dir={desktop.home}/chromium", "--no-first-run",
                       "--no-default-browser-check", "--password-store=basic", "--disable-gpu",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--force-renderer-accessibility", "--test-type", "--window-position=0,40", "--window-size=1200,800",
                       "file://" + PAGE],
                      log=os.path.join(SCREENSHOTS, "browser-selection-chromium.log"), group=True)
        # The icon shows once korvane has started its guards: copies from now on are its.
        wait_for(lambda: tray_icon(desktop), timeout=30, what="the tray icon")

        # An ordinary copy of the saved address: the guard reports it as the saved one, no hijack.
        self.copy_address(desktop, YELLOW, TRUSTED)
        saved = wait_for(lambda: with_title(desktop, "Copied saved address: Savings"), timeout=20,
                         what="the saved address's finding")
        self.assertEqual(self.selection(desktop, "clipboard"), TRUSTED)
        self.assertEqual(saved[0]["subtitle"], "0x5290\u2026169EE7")
        self.assertEqual(with_title(desktop, "What you copied is not what you selected"), [])
        desktop.screenshot(os.path.join(SCREENSHOTS, "e2e-browser-honest-copy.png"))

        # The page rewrites the copy of the second address: the selection tells them apart.
        self.copy_address(desktop, CYAN, SELECTED)
        hijack = wait_for(lambda: with_title(desktop, "What you copied is not what you selected"), timeout=20,
                          what="the copy-hijack finding")
        self.assertEqual(self.selection(desktop, "clipboard"), ATTACKER)
        self.assertEqual(hijack[0]["subtitle"],
                         "0x8617\u202638070D was selected, 0xde70\u2026e2fb77 is on the clipboard")
        self.assertEqual(hijack[0]["severity"], 2)
        # From the key press to the finding (its date is taken when the guard raises it), for the
        # record: the selection is read over the accessibility bus while the window stays free.
        print(f"copy to finding on the hijack path: {hijack[0]['date'] + SINCE_2001 - self.copied_at:.3f} s",
              file=sys.stderr)
        self.assertEqual([s["title"] for s in hijack[0]["signals"]],
                         ["Copy hijack in Chromium", "Close the page and check your extensions"])
        wait_for(lambda: warning_panel(desktop), what="the warning panel")
        desktop.screenshot(os.path.join(SCREENSHOTS, "e2e-browser-copy-hijack.png"))


if __name__ == "__main__":
    run_tests(globals(), "korvane")
