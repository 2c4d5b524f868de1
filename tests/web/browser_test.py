#!/usr/bin/env python3
"""The web page in headless Chromium, driven over the DevTools protocol.

Serves PAGE_DIR on a free local port, opens zor.html, waits for the attract
world with its first title picture, presses P to start a game, holds O and W
(thrust and turn right) and checks that the game started, that the view
changed, that the canvas follows the page size within its limits, and that
the console stayed free of errors. Screenshots go to OUT_DIR.

Usage: browser_test.py PAGE_DIR OUT_DIR
"""
import base64
import contextlib
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import websocket

MODE_PLAYING = 0
TICKS_PER_SECOND = 64
TITLE_PERIOD_TICKS = 1024


class Failure(Exception):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("no chromium on PATH")


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """One headless Chromium with one page, spoken to over a flat session."""

    def __init__(self, profile):
        args = [find_chromium(), "--headless=new", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", "--mute-audio", "--autoplay-policy=user-gesture-required",
                "--remote-debugging-port=0", "--user-data-dir=" + profile, "--window-size=800,600",
                "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        url = None
        deadline = time.time() + 60
        while url is None and time.time() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            found = re.search(r"DevTools listening on (ws://\S+)", line)
            if found:
                url = found.group(1)
        if url is None:
            self.close()
            raise Failure("chromium did not open its DevTools port")
        threading.Thread(target=self.process.stderr.read, daemon=True).start()  # keep the pipe drained
        self.socket = websocket.create_connection(url, timeout=60)
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise Failure("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def evaluate(self, expression):
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure("page script failed: %s" % expression)
        return result["result"].get("value")

    def console_errors(self):
        errors = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                errors.append(" ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                errors.append(params.get("exceptionDetails", {}).get("text", "exception"))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                errors.append(params["entry"].get("text", ""))
        return errors

    def screenshot(self, path):
        data = self.page("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))

    def canvas_pixels(self):
        """A coarse sample of the canvas: every 8th pixel's grey value."""
        return self.evaluate("""(() => {
            const c = document.getElementById('zor-canvas');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const out = [];
            for (let i = 0; i < d.length; i += 32) out.push(d[i]);
            return out; })()""")

    def key(self, name, down):
        code = "Key" + name if len(name) == 1 else name
        text = name.lower() if len(name) == 1 else (" " if name == "Space" else "")
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": text or name,
                  "windowsVirtualKeyCode": ord(name) if len(name) == 1 else 32}
        if down and text:
            params["text"] = text
        self.page("Input.dispatchKeyEvent", **params)

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def wait_for(browser, what, condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = browser.evaluate(condition)
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


def tick(browser):
    return browser.evaluate("typeof Module !== 'undefined' && Module.calledRun ? Module._zorPageTickCount() : -1")


def difference(a, b):
    """Share of sampled pixels whose grey value differs by more than 16."""
    if len(a) != len(b) or not a:
        return 1.0
    return sum(1 for x, y in zip(a, b) if abs(x - y) > 16) / len(a)


@contextlib.contextmanager
def opened_page(page_dir, out_dir, before_navigation=None):
    """A browser on zor.html served from page_dir, with the focus emulated;
    before_navigation(browser) may set up emulation first. On a normal end
    the console must have stayed free of errors."""
    os.makedirs(out_dir, exist_ok=True)
    server = serve(page_dir)
    profile = tempfile.mkdtemp(prefix="zor-chromium-")
    browser = Browser(profile)
    try:
        for domain in ("Runtime.enable", "Log.enable", "Page.enable"):
            browser.page(domain)
        # A headless page never gets the window focus by itself.
        browser.page("Emulation.setFocusEmulationEnabled", enabled=True)
        if before_navigation is not None:
            before_navigation(browser)
        browser.page("Page.navigate", url="http://127.0.0.1:%d/zor.html" % server.server_address[1])
        yield browser
        errors = browser.console_errors()
        if errors:
            raise Failure("console errors: " + "; ".join(errors))
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def run(page_dir, out_dir):
    with opened_page(page_dir, out_dir) as browser:
        wait_for(browser, "the game to run", "typeof Module !== 'undefined' && Module.calledRun === true && "
                 "(Module.framesPresented || 0) > 10", 60)

        # The first title picture is fully shown from 56 ticks after the start
        # until its fade-out; the fade-in from black takes 128 ticks.
        wait_for(browser, "the title picture", "Module._zorPageTickCount() >= %d" % (3 * TICKS_PER_SECOND), 30)
        browser.screenshot(os.path.join(out_dir, "title.png"))
        title = browser.canvas_pixels()
        timing = browser.evaluate("[Module._zorPagePasses(), Module._zorPageBusyMs()]")
        # Between two pictures the attract world shows almost bare.
        wait_for(browser, "the change of title picture",
                 "Module._zorPageTickCount() >= %d" % (TITLE_PERIOD_TICKS + 2), 40)
        browser.screenshot(os.path.join(out_dir, "attract.png"))
        attract = browser.canvas_pixels()
        # Time per frame in this browser: the work of one pass of the loop.
        passes, busy = browser.evaluate("[Module._zorPagePasses(), Module._zorPageBusyMs()]")
        size = browser.evaluate("[document.getElementById('zor-canvas').width, "
                                "document.getElementById('zor-canvas').height]")
        print("browser: %.3f ms per frame over %d frames of the attract world, canvas %dx%d"
              % ((busy - timing[1]) / max(1, passes - timing[0]), passes - timing[0], size[0], size[1]))
        if browser.evaluate("Module._zorPageGameMode()") == MODE_PLAYING:
            raise Failure("a game runs before any key was pressed")
        if difference(title, attract) < 0.05:
            raise Failure("the attract world does not move")

        # Sound waits for the first key press (browsers allow it only then).
        if browser.evaluate("ZOR.audio === null && ZOR.buffersPlayed === 0") is not True:
            raise Failure("audio started before any key was pressed")

        # P starts a game in the first layout, on its release.
        browser.key("P", True)
        time.sleep(0.3)
        browser.key("P", False)
        wait_for(browser, "the game to start", "Module._zorPageGameMode() === %d" % MODE_PLAYING, 10)
        start = tick(browser)
        browser.screenshot(os.path.join(out_dir, "game-start.png"))
        before = browser.canvas_pixels()
        browser.key("O", True)
        browser.key("W", True)
        wait_for(browser, "ticks with O and W held", "Module._zorPageTickCount() >= %d" % (start + 2 * TICKS_PER_SECOND), 20)
        browser.screenshot(os.path.join(out_dir, "game-turning.png"))
        after = browser.canvas_pixels()
        browser.key("O", False)
        browser.key("W", False)
        if browser.evaluate("ZOR.audio !== null && ZOR.audio.state === 'running' && ZOR.buffersPlayed > 0") is not True:
            raise Failure("no sound was played after the first key press")
        if difference(before, after) < 0.05:
            raise Failure("the view did not change while turning and thrusting")
        if browser.evaluate("Module._zorPageGameMode()") != MODE_PLAYING:
            raise Failure("the game ended while turning")
        if browser.evaluate("window.scrollY") != 0:
            raise Failure("the page scrolled")

        # Keys count only while the page has the focus: one held when the focus
        # goes is let go, since its release will not be heard.
        browser.key("O", True)
        if browser.evaluate("ZOR.held[79]") != 1:
            raise Failure("a held key is not in the key table")
        browser.evaluate("window.dispatchEvent(new Event('blur'))")
        if browser.evaluate("ZOR.held[79]") != 0:
            raise Failure("a key stays held after the page lost the focus")
        browser.evaluate("window.dispatchEvent(new Event('focus'))")
        browser.key("O", False)

        # A hidden tab counts as a minimised window: no frame and no tick runs,
        # and on return the game clock has gone on by the time away.
        browser.evaluate("""(() => {
            Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
            document.dispatchEvent(new Event('visibilitychange')); })()""")
        time.sleep(0.3)
        hidden_tick, hidden_frames = browser.evaluate("[Module._zorPageTickCount(), Module.framesPresented]")
        time.sleep(2.0)
        if browser.evaluate("[Module._zorPageTickCount(), Module.framesPresented]") != [hidden_tick, hidden_frames]:
            raise Failure("frames or ticks ran while the tab was hidden")
        browser.evaluate("""(() => {
            Object.defineProperty(document, 'hidden', {configurable: true, get: () => false});
            document.dispatchEvent(new Event('visibilitychange')); })()""")
        wait_for(browser, "frames after the tab came back", "Module.framesPresented > %d" % (hidden_frames + 5), 10)
        resumed = tick(browser)
        if resumed < hidden_tick + 2 * TICKS_PER_SECOND:
            raise Failure("the clock did not go on while hidden (tick %d before, %d after)" % (hidden_tick, resumed))

        # The canvas follows the page, within 300 x 300 to 1024 x 768.
        sizes = []
        for width, height in ((640, 480), (1600, 1200), (200, 200)):
            browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                         deviceScaleFactor=1, mobile=False)
            time.sleep(0.5)
            sizes.append(browser.evaluate("[document.getElementById('zor-canvas').width, "
                                          "document.getElementById('zor-canvas').height]"))
        browser.page("Emulation.clearDeviceMetricsOverride")
        for (width, height), (w, h) in zip(((640, 480), (1600, 1200), (200, 200)), sizes):
            if not (300 <= w <= 1024 and 300 <= h <= 768):
                raise Failure("canvas %dx%d outside the limits for a %dx%d page" % (w, h, width, height))
        if sizes[0][0] != 640 or sizes[1] != [1024, 768] or sizes[2] != [300, 300]:
            raise Failure("canvas sizes %s do not follow the page" % sizes)
    print("browser test passed; screenshots in " + out_dir)


def main_of(run_test, doc, name):
    """The command line of a page test: PAGE_DIR OUT_DIR, exit status 0, 1 or 2."""
    if len(sys.argv) != 3:
        print(doc.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        run_test(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print("%s failed: %s" % (name, failure), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main_of(run, __doc__, "browser test"))
