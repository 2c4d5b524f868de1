#!/usr/bin/env python3
"""The web page in headless Chromium, driven over the DevTools protocol.

Serves PAGE_DIR on a free local port, opens zor.html, waits for the attract
world with its first title picture, presses P to start a game, holds O and W
(thrust and turn right) and checks that the game started, that the view
changed, that the frame follows the page size within its limits and is scaled
to fill it (fullscreen too, on a high-density screen), that a browser without
WebAssembly SIMD plays the plain build and one without WebGL the Canvas 2D
picture, and that the console stayed free of errors. The page benchmark runs
both builds at 512 x 384 and 1024 x 768. Screenshots go to OUT_DIR.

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
        """A coarse sample of the canvas as shown: every 8th pixel's grey value."""
        return self.evaluate("ZORScreen.sample(8)")

    def open(self, url, before_load=None):
        """Navigates to url with before_load run first in the new document."""
        script = None
        if before_load:
            script = self.page("Page.addScriptToEvaluateOnNewDocument", source=before_load)["identifier"]
        self.page("Page.navigate", url=url)
        try:
            wait_for(self, "the game to run", "typeof Module !== 'undefined' && Module.calledRun === true && "
                     "(Module.framesPresented || 0) > 10", 60)
        finally:
            if script:
                self.page("Page.removeScriptToEvaluateOnNewDocument", identifier=script)

    def key(self, name, down):
        code = "Key" + name if len(name) == 1 else name
        text = name.lower() if len(name) == 1 else (" " if name == "Space" else "")
        virtual = ord(name) if len(name) == 1 else {"Space": 32, "F11": 122}[name]
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": text or name,
                  "windowsVirtualKeyCode": virtual}
        if down and text:
            params["text"] = text
        self.page("Input.dispatchKeyEvent", **params)

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        end_process(self.process)


def end_process(process):
    """Asks the process to end, and ends it when it has not after 10 s."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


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


def frame_and_canvas(browser):
    return browser.evaluate("""(() => {
        const c = document.getElementById('zor-canvas'), a = c.parentElement, r = c.getBoundingClientRect();
        return [ZORScreen.frameWidth, ZORScreen.frameHeight, c.width, c.height, r.width, r.height,
                a.clientWidth, a.clientHeight]; })()""")


def check_scaling(browser, out_dir):
    """The frame follows the area within 300 x 300 to 1024 x 768, taking its
    shape where the area is larger; the canvas covers the area but for the
    letterbox, in the screen's own pixels."""
    # viewport and pixel ratio, the frame for the area, whether the shapes match
    cases = (((640, 480, 1), lambda w, h: (w, h)),
             ((1600, 1200, 1), lambda w, h: (1024, round(h * 1024 / w))),
             ((1024, 2000, 2), lambda w, h: (round(w * 768 / h), 768)),
             ((200, 200, 1), lambda w, h: (300, 300)),
             ((700, 500, 1.5), lambda w, h: (w, h)))
    for (width, height, ratio), expected in cases:
        browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=False)
        time.sleep(0.5)
        fw, fh, cw, ch, css_w, css_h, area_w, area_h = frame_and_canvas(browser)
        if [fw, fh] != list(expected(area_w, area_h)):
            raise Failure("frame %dx%d for a %dx%d area" % (fw, fh, area_w, area_h))
        # Scaled by one factor to touch the area on one side at least.
        scale = min(area_w / fw, area_h / fh)
        if abs(css_w - fw * scale) > 1 or abs(css_h - fh * scale) > 1:
            raise Failure("canvas of %.1fx%.1f for frame %dx%d in a %dx%d area" % (css_w, css_h, fw, fh, area_w, area_h))
        if abs(cw - css_w * ratio) > 1 or abs(ch - css_h * ratio) > 1:
            raise Failure("canvas of %dx%d pixels shown at %.1fx%.1f with pixel ratio %g" % (cw, ch, css_w, css_h, ratio))

    # Fullscreen from F11 on a 1920 x 1080 screen at pixel ratio 2, and back.
    browser.page("Emulation.setDeviceMetricsOverride", width=1920, height=1080, deviceScaleFactor=2, mobile=False,
                 screenWidth=1920, screenHeight=1080)
    browser.key("F11", True)
    browser.key("F11", False)
    wait_for(browser, "fullscreen", "document.fullscreenElement === document.getElementById('zor-area')", 5)
    time.sleep(0.5)
    fw, fh, cw, ch, css_w, css_h, area_w, area_h = frame_and_canvas(browser)
    if (area_w, area_h) != (1920, 1080) or (fw, fh) != (1024, 576) or (cw, ch) != (3840, 2160):
        raise Failure("fullscreen shows frame %dx%d on a %dx%d canvas in a %dx%d area" % (fw, fh, cw, ch, area_w, area_h))
    browser.screenshot(os.path.join(out_dir, "fullscreen-1920x1080-ratio2.png"))
    browser.key("F11", True)
    browser.key("F11", False)
    wait_for(browser, "the end of fullscreen", "document.fullscreenElement === null", 5)
    browser.page("Emulation.clearDeviceMetricsOverride")


def check_palette_uploads(browser):
    """The palette goes to the GPU when a fade moves it, not with every frame."""
    frames, uploads = browser.evaluate("[Module.framesPresented, ZORScreen.paletteUploads]")
    if not 0 < uploads < frames / 2:
        raise Failure("%d palette uploads in %d frames" % (uploads, frames))


NO_SIMD = "WebAssembly.validate = () => false;"
NO_WEBGL = """(() => { const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(kind, options) {
        return /webgl/.test(kind) ? null : get.call(this, kind, options); }; })();"""


def check_fallbacks(browser, url):
    """Without WebAssembly SIMD the page loads the plain build and plays;
    without WebGL it draws with Canvas 2D."""
    browser.open(url, NO_SIMD)
    loaded = browser.evaluate("performance.getEntriesByType('resource').map(e => e.name.split('/').pop())")
    if browser.evaluate("window.zorBuild") != "plain" or "zor.wasm" not in loaded or "zor-simd.wasm" in loaded:
        raise Failure("a browser without SIMD loaded %s" % loaded)
    browser.key("P", True)
    time.sleep(0.3)
    browser.key("P", False)
    wait_for(browser, "the plain build's game to start", "Module._zorPageGameMode() === %d" % MODE_PLAYING, 10)
    start = tick(browser)
    wait_for(browser, "the plain build's ticks", "Module._zorPageTickCount() >= %d" % (start + TICKS_PER_SECOND), 10)

    browser.open(url, NO_WEBGL)
    wait_for(browser, "the fade-in", "Module._zorPageTickCount() >= %d" % (3 * TICKS_PER_SECOND), 30)
    if browser.evaluate("ZORScreen.gl === null && ZORScreen.context !== null") is not True:
        raise Failure("the page without WebGL did not take Canvas 2D")
    greys = browser.canvas_pixels()
    if sum(1 for g in greys if g > 0) < len(greys) / 10:
        raise Failure("the Canvas 2D picture is black")


def bench(browser, url):
    """The page benchmark of both builds at both sizes, as the page reports it."""
    for build in ("", "&plain"):
        for width, height in ((512, 384), (1024, 768)):
            browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                         mobile=False)
            browser.open(url + "?bench" + build)
            result = wait_for(browser, "the page benchmark", "window.zorBench", 60)
            if (result["width"], result["height"]) != (width, height):
                raise Failure("page benchmark ran at %dx%d" % (result["width"], result["height"]))
            print("page bench: %s build, %dx%d: %.3f ms median, %.3f ms mean a frame over %d frames"
                  % (result["build"], width, height, result["median"], result["mean"], result["frames"]))
    browser.page("Emulation.clearDeviceMetricsOverride")


@contextlib.contextmanager
def opened_page(page_dir, out_dir, before_navigation=None):
    """A browser on zor.html served from page_dir, with the focus emulated,
    once the game runs; before_navigation(browser) may set up emulation
    first. browser.url is the page's address. On a normal end the console
    must have stayed free of errors."""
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
        browser.url = "http://127.0.0.1:%d/zor.html" % server.server_address[1]
        browser.open(browser.url)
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
        url = browser.url
        if browser.evaluate("[window.zorBuild, ZORScreen.gl !== null]") != ["simd", True]:
            raise Failure("the page did not load the SIMD build drawn with WebGL")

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

        check_scaling(browser, out_dir)
        check_palette_uploads(browser)
        check_fallbacks(browser, url)
        bench(browser, url)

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
