#!/usr/bin/env python3
"""Meeting by a room code on the page, through a zor-meet on loopback.

Starts ZOR_MEET on ports the system picks, then plays two matches at 28800
bits per second, each while one side starts a game, turns, thrusts and fires:
a page that hosts (from ?host) against the desktop harness that joins with
the code the page shows, and a page whose Host button is tapped against a
page of the plain build that types the code into its form and presses
Enter. The rock fields of the two sides must agree on at least 97 % of the
ticks both sampled, never apart for more than 16 ticks in a row, as between
two desktop copies. Then a page that joins a room nobody opened gets the
server's refusal, and a hosting page that hears Escape goes back to single
play. The pages' consoles must stay free of errors. Screenshots go to
OUT_DIR.

Usage: meet_test.py PAGE_DIR OUT_DIR ZOR_MEET ZOR_HEADLESS
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from browser_test import Browser, Failure, end_process, serve, wait_for

BITS = 28800
START_PRESS, START_RELEASE, FLY_FROM, FIRE_END = 400, 460, 540, 1400
CHECK_FROM, CHECK_TO = 600, 1900
END_TICK = 1950
LEAST_COMMON_TICKS = 800

# Each animation frame the page's tick and rock checksum go into a table,
# as the harness's --stats lines give them for every frame.
RECORDER = """(() => {
    window.zorRocks = {};
    (function sample() {
        if (typeof Module !== 'undefined' && Module.calledRun && Module.framesPresented > 0)
            window.zorRocks[Module._zorPageTickCount()] = Module._zorPageRockChecksum() >>> 0;
        requestAnimationFrame(sample);
    })(); })();"""


class MeetServer:
    """zor-meet on the ports the system gives, its log kept."""

    def __init__(self, program, log_path):
        self.log = open(log_path, "w+")
        self.process = subprocess.Popen([program, "--udp-port", "0", "--page-port", "0", "--status-seconds", "5"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        found = threading.Event()
        self.ports = None

        def read():
            for line in self.process.stderr:
                self.log.write(line)
                self.log.flush()
                self.lines.append(line)
                ports = re.search(r"serving on UDP port (\d+), pages on TCP port (\d+)", line)
                if ports:
                    self.ports = (int(ports.group(1)), int(ports.group(2)))
                    found.set()

        threading.Thread(target=read, daemon=True).start()
        if not found.wait(10):
            self.close()
            raise Failure("zor-meet did not say its ports")
        self.udp_port, self.page_port = self.ports

    def close(self):
        end_process(self.process)
        self.log.close()


def start_browser(profile_root, name):
    browser = Browser(tempfile.mkdtemp(prefix=name + "-", dir=profile_root))
    for domain in ("Runtime.enable", "Log.enable", "Page.enable"):
        browser.page(domain)
    browser.page("Emulation.setFocusEmulationEnabled", enabled=True)
    browser.page("Page.addScriptToEvaluateOnNewDocument", source=RECORDER)
    return browser


def wait_across_loads(browser, what, condition, seconds):
    """wait_for while the page may be loading a new document, whose script
    context can go away under an evaluation."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            value = browser.evaluate(condition)
        except Failure:
            value = None
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


def shown_message(browser, what, part, start):
    """The text of part ('code' or 'text') of the page's box once it shows
    one that starts with start."""
    return wait_across_loads(browser, what, "(() => { const box = document.getElementById('zor-message'); "
                             "const part = document.getElementById('zor-message-%s'); "
                             "return box !== null && part !== null && !box.hidden && "
                             "part.textContent.startsWith(%s) && part.textContent; })()" % (part, json.dumps(start)),
                             20)


def shown_code(browser, what):
    """The code of "Your Room Code: XXXX-XXXX" in the page's notice."""
    text = shown_message(browser, what, "code", "Your Room Code: ")
    found = re.fullmatch(r"Your Room Code: ([2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4})", text)
    if not found:
        raise Failure("the page's notice reads %r" % text)
    return found.group(1)


def wait_playing(browser, what):
    wait_across_loads(browser, what, "typeof Module !== 'undefined' && Module.framesPresented > 10", 30)


def page_tick(browser):
    return browser.evaluate("Module._zorPageTickCount()")


def play_on_page(browser):
    """The harness's play on the page's keys: P starts a game, W turns from
    FLY_FROM on, O thrusts and P fires now and then, until END_TICK."""
    def press(name, down):
        browser.key(name, down)

    state = {"started": False, "released": False, "turning": False, "next_fire": FLY_FROM + 40,
             "next_thrust": FLY_FROM + 20}
    deadline = time.time() + 60
    while time.time() < deadline:
        t = page_tick(browser)
        if t >= END_TICK:
            break
        if not state["started"] and t >= START_PRESS:
            press("P", True)
            state["started"] = True
        if state["started"] and not state["released"] and t >= START_RELEASE:
            press("P", False)
            state["released"] = True
        if state["turning"] is False and t >= FLY_FROM:
            press("W", True)
            state["turning"] = True
        if state["turning"] and t < FIRE_END:
            if t >= state["next_fire"]:
                press("P", True)
                press("P", False)
                state["next_fire"] += 160
            if t >= state["next_thrust"]:
                press("O", True)
                time.sleep(0.3)
                press("O", False)
                state["next_thrust"] += 320
        if state["turning"] and t >= FIRE_END:
            press("W", False)
            state["turning"] = None
        time.sleep(0.02)
    else:
        raise Failure("the page did not reach tick %d" % END_TICK)


def page_samples(browser):
    return {int(t): v for t, v in json.loads(browser.evaluate("JSON.stringify(window.zorRocks)")).items()}


def harness_samples(path):
    samples = {}
    with open(path) as stats:
        for line in stats:
            fields = dict(field.split("=", 1) for field in line.split() if "=" in field)
            if "tick" in fields and "checksum" in fields:
                samples[int(fields["tick"])] = int(fields["checksum"])
    return samples


def agreement(a, b):
    """The ticks both sampled in the checked span, the share on which the
    checksums agree, and the longest run of ticks they stayed apart."""
    common = same = longest = 0
    apart_since = None
    for t in range(CHECK_FROM, CHECK_TO + 1):
        if t not in a or t not in b:
            continue
        common += 1
        if a[t] == b[t]:
            same += 1
            apart_since = None
            continue
        if apart_since is None:
            apart_since = t
        longest = max(longest, t - apart_since + 1)
    return common, (100.0 * same / common if common else 0.0), longest


def check_agreement(what, a, b):
    common, percent, longest = agreement(a, b)
    print("%s: rock fields agree on %.1f %% of %d ticks, longest apart %d" % (what, percent, common, longest))
    if common < LEAST_COMMON_TICKS or percent < 97.0 or longest > 16:
        raise Failure("%s: rock fields agree on %.1f %% of %d ticks, longest apart %d ticks"
                      % (what, percent, common, longest))


def check_console(browser, what):
    errors = browser.console_errors()
    if errors:
        raise Failure("%s: console errors: %s" % (what, "; ".join(errors)))


def page_against_desktop(page_url, meet, harness, out_dir, profiles):
    """The page hosts, the desktop harness joins and plays."""
    browser = start_browser(profiles, "host")
    copy = None
    try:
        browser.page("Page.navigate", url=page_url + "?host&meet=127.0.0.1:%d" % meet.page_port)
        code = shown_code(browser, "the room code on the hosting page")
        browser.screenshot(os.path.join(out_dir, "meet-page-hosts-code.png"))
        keys = "@%d-%d:P,@%d-%d:W" % (START_PRESS, START_RELEASE, FLY_FROM, FIRE_END)
        for t in range(FLY_FROM + 20, FIRE_END - 20, 320):
            keys += ",@%d-%d:O" % (t, t + 20)
        for t in range(FLY_FROM + 40, FIRE_END - 3, 160):
            keys += ",@%d-%d:P" % (t, t + 3)
        stats = open(os.path.join(out_dir, "meet-desktop.out"), "w")
        errors = open(os.path.join(out_dir, "meet-desktop.err"), "w")
        copy = subprocess.Popen([harness, "--frame-ms", "0", "--rest-ms", "3", "--client", "320x240", "--stats",
                                 "--no-audio", "--until-tick", str(END_TICK), "--keys", keys,
                                 "--shot", "4000:" + os.path.join(out_dir, "meet-desktop-playing.png"),
                                 "--", "--join", code, "127.0.0.1:%d" % meet.udp_port, str(BITS)],
                                stdout=stats, stderr=errors)
        wait_playing(browser, "the hosting page to play")
        wait_for(browser, "the desktop copy's game on the page", "Module._zorPageTickCount() >= 900", 40)
        browser.screenshot(os.path.join(out_dir, "meet-page-hosts-playing.png"))
        status = copy.wait(timeout=90)
        copy = None
        stats.close()
        errors.close()
        if status != 0:
            raise Failure("the joining desktop copy ended with %d" % status)
        page = page_samples(browser)
        desktop = harness_samples(os.path.join(out_dir, "meet-desktop.out"))
        with open(os.path.join(out_dir, "meet-desktop.err")) as err:
            if "Joining Room " + code not in err.read():
                raise Failure("the desktop copy's notice does not name room " + code)
        check_agreement("page hosts, desktop joins", page, desktop)
        check_console(browser, "the hosting page")
    finally:
        if copy is not None:
            copy.kill()
            copy.wait()
        browser.close()


def tap(browser, element_id):
    """A finger on the element's middle and off again."""
    x, y = browser.evaluate("(() => { const r = document.getElementById('%s').getBoundingClientRect(); "
                            "return [r.left + r.width / 2, r.top + r.height / 2]; })()" % element_id)
    point = [{"x": x, "y": y}]
    browser.page("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
    browser.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def page_against_page(page_url, meet, out_dir, profiles):
    """One page's Host button is tapped; the other types the code and plays."""
    form_url = page_url + "?meet=127.0.0.1:%d" % meet.page_port
    host = start_browser(profiles, "host")
    guest = None
    try:
        host.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=2)
        host.page("Page.navigate", url=form_url)
        wait_playing(host, "the page's single play before the form is used")
        tap(host, "zor-host")
        code = shown_code(host, "the room code after tapping Host")
        if "host" not in host.evaluate("location.search"):
            raise Failure("tapping Host did not host")

        # The guest plays the plain build against the host's SIMD one.
        guest = start_browser(profiles, "guest")
        guest.page("Page.navigate", url=form_url + "&plain")
        wait_playing(guest, "the joining page's single play")
        if host.evaluate("window.zorBuild") != "simd" or guest.evaluate("window.zorBuild") != "plain":
            raise Failure("the pages run the %s and %s builds" % (host.evaluate("window.zorBuild"),
                                                                  guest.evaluate("window.zorBuild")))
        guest.evaluate("document.getElementById('zor-code').focus()")
        for letter in code.lower():
            guest.page("Input.dispatchKeyEvent", type="keyDown", key=letter, text=letter)
            guest.page("Input.dispatchKeyEvent", type="keyUp", key=letter)
        if guest.evaluate("Module._zorPageGameMode()") == 0:
            raise Failure("typing the code started a game")
        guest.screenshot(os.path.join(out_dir, "meet-page-joins-form.png"))
        guest.page("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13,
                   text="\r")
        guest.page("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)
        wait_across_loads(guest, "the join to start", "location.search.indexOf('join=%s') >= 0" % code.replace("-", ""),
                          10)
        wait_playing(guest, "the joining page to play")
        wait_playing(host, "the hosting page to play")
        if guest.evaluate("window.zorBuild") != "plain":
            raise Failure("joining left the plain build")
        play_on_page(guest)
        guest.screenshot(os.path.join(out_dir, "meet-page-joins-playing.png"))
        host.screenshot(os.path.join(out_dir, "meet-page-hosts-page-playing.png"))
        check_agreement("page hosts, page joins", page_samples(host), page_samples(guest))
        check_console(host, "the hosting page")
        check_console(guest, "the joining page")
    finally:
        host.close()
        if guest is not None:
            guest.close()


def page_joins_no_room(page_url, meet, out_dir, profiles):
    """A code no room has: the server's refusal in the page's box, and its OK
    back to single play."""
    browser = start_browser(profiles, "nobody")
    try:
        browser.page("Page.navigate", url=page_url + "?join=zzzz-zzzz&meet=127.0.0.1:%d" % meet.page_port)
        text = shown_message(browser, "the refusal", "text", "Error")
        if text != "Error: No Room With This Code":
            raise Failure("a join without a room shows %r" % text)
        browser.screenshot(os.path.join(out_dir, "meet-no-room.png"))
        browser.evaluate("document.getElementById('zor-message-ok').click()")
        wait_playing(browser, "single play after the refusal")
        if browser.evaluate("location.search") != "?meet=127.0.0.1:%d" % meet.page_port:
            raise Failure("OK after the refusal went to %s" % browser.evaluate("location.search"))
        check_console(browser, "the page without a room")
    finally:
        browser.close()


def page_gives_up_with_escape(page_url, meet, profiles):
    """Escape while the host waits for a guest: back to single play."""
    browser = start_browser(profiles, "escape")
    try:
        browser.page("Page.navigate", url=page_url + "?host&meet=127.0.0.1:%d" % meet.page_port)
        shown_code(browser, "the room code before Escape")
        browser.page("Input.dispatchKeyEvent", type="keyDown", key="Escape", code="Escape", windowsVirtualKeyCode=27)
        browser.page("Input.dispatchKeyEvent", type="keyUp", key="Escape", code="Escape", windowsVirtualKeyCode=27)
        wait_across_loads(browser, "single play after Escape",
                          "location.search === '?meet=127.0.0.1:%d' && Module.framesPresented > 10" % meet.page_port, 20)
        check_console(browser, "the page that gave up")
    finally:
        browser.close()


def run(page_dir, out_dir, meet_program, harness):
    os.makedirs(out_dir, exist_ok=True)
    server = serve(page_dir)
    profiles = tempfile.mkdtemp(prefix="zor-meet-chromium-")
    meet = MeetServer(meet_program, os.path.join(out_dir, "meet-server.log"))
    try:
        page_url = "http://127.0.0.1:%d/zor.html" % server.server_address[1]
        page_against_desktop(page_url, meet, harness, out_dir, profiles)
        page_against_page(page_url, meet, out_dir, profiles)
        page_joins_no_room(page_url, meet, out_dir, profiles)
        page_gives_up_with_escape(page_url, meet, profiles)
    finally:
        meet.close()
        server.shutdown()
        shutil.rmtree(profiles, ignore_errors=True)
    print("meet test passed; screenshots in " + out_dir)


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        run(*sys.argv[1:])
    except Failure as failure:
        print("meet test failed: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
