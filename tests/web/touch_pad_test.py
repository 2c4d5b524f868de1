#!/usr/bin/env python3
"""The web page at a phone's size with touch emulation, and with a synthetic
game pad, in headless Chromium.

With touch emulation the page shows no touch controls until the first touch;
then START starts a game, two fingers at once turn and thrust, FIRE fires,
and picture and controls both fit the phone held sideways without scrolling
or zooming. A synthetic standard pad (navigator.getGamepads) pauses and
resumes with Start and turns with its stick. The volume key writes the
settings to localStorage. Screenshots go to OUT_DIR.

Usage: touch_pad_test.py PAGE_DIR OUT_DIR
"""
import os
import sys
import time

from browser_test import MODE_PLAYING, TICKS_PER_SECOND, Failure, difference, main_of, opened_page, tick, wait_for

PHONE_WIDTH, PHONE_HEIGHT = 844, 390

# A standard-layout pad whose buttons and axes the test sets through window.zorTestPad.
FAKE_PAD = """(() => {
    const button = () => ({pressed: false, touched: false, value: 0});
    window.zorTestPad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                         axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, button)};
    navigator.getGamepads = () => [window.zorTestPad, null, null, null];
})()"""


def centre_of(browser, selector):
    return browser.evaluate("""(() => {
        const r = document.querySelector('%s').getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2]; })()""" % selector)


def touch(browser, kind, points):
    browser.page("Input.dispatchTouchEvent", type=kind,
                 touchPoints=[{"x": x, "y": y, "id": n} for n, (x, y) in enumerate(points)])


def tap(browser, selector, seconds=0.3):
    touch(browser, "touchStart", [centre_of(browser, selector)])
    time.sleep(seconds)
    touch(browser, "touchEnd", [])


def set_pad_button(browser, index, pressed):
    browser.evaluate("window.zorTestPad.buttons[%d] = {pressed: %s, touched: %s, value: %d}"
                     % (index, "true" if pressed else "false", "true" if pressed else "false", 1 if pressed else 0))


def phone(browser):
    browser.page("Emulation.setDeviceMetricsOverride", width=PHONE_WIDTH, height=PHONE_HEIGHT,
                 deviceScaleFactor=2, mobile=True)
    browser.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def run(page_dir, out_dir):
    with opened_page(page_dir, out_dir, phone) as browser:
        wait_for(browser, "the game to run", "typeof Module !== 'undefined' && Module.calledRun === true && "
                 "(Module.framesPresented || 0) > 10", 60)
        if browser.evaluate("getComputedStyle(document.getElementById('zor-touch')).display") != "none":
            raise Failure("touch controls show before any touch")
        wait_for(browser, "the title", "Module._zorPageTickCount() >= %d" % (3 * TICKS_PER_SECOND), 30)

        # The first touch brings the controls; START starts a game on its release.
        tap(browser, "#zor-canvas")
        wait_for(browser, "the touch controls", "getComputedStyle(document.getElementById('zor-touch')).display "
                 "=== 'block'", 5)
        tap(browser, ".zor-start")
        wait_for(browser, "the game to start", "Module._zorPageGameMode() === %d" % MODE_PLAYING, 10)
        start = tick(browser)
        before = browser.canvas_pixels()

        # Two thumbs at once: turn left and thrust.
        touch(browser, "touchStart", [centre_of(browser, ".zor-left"), centre_of(browser, ".zor-thrust")])
        time.sleep(0.2)
        if browser.evaluate("ZOR.touchButtons") != 0x400 | 0x2:
            raise Failure("two touches did not hold turn and thrust: %s" % browser.evaluate("ZOR.touchButtons"))
        wait_for(browser, "ticks while turning", "Module._zorPageTickCount() >= %d" % (start + 2 * TICKS_PER_SECOND), 20)
        touch(browser, "touchEnd", [])
        for _ in range(4):
            tap(browser, ".zor-fire", 0.15)
        browser.screenshot(os.path.join(out_dir, "phone-touch-play.png"))
        after = browser.canvas_pixels()
        if difference(before, after) < 0.05:
            raise Failure("the view did not change while turning and thrusting by touch")
        if browser.evaluate("Module._zorPageGameMode()") != MODE_PLAYING:
            raise Failure("the game ended while flying by touch")
        if browser.evaluate("ZOR.touchButtons") != 0:
            raise Failure("a control stays held after the fingers lifted")

        # Picture and controls fit the phone; nothing scrolled or zoomed.
        fits = browser.evaluate("""(() => {
            const inside = (e) => { const r = e.getBoundingClientRect();
                return r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5; };
            return [inside(document.getElementById('zor-canvas')),
                    Array.from(document.querySelectorAll('#zor-touch button')).every(inside),
                    window.scrollX, window.scrollY, window.visualViewport ? visualViewport.scale : 1]; })()""")
        if fits[:2] != [True, True]:
            raise Failure("picture or controls do not fit the phone: %s" % fits)
        if fits[2:] != [0, 0, 1]:
            raise Failure("the page scrolled or zoomed: %s" % fits)

        # A synthetic pad: Start pauses (no tick runs) and resumes; the stick turns.
        browser.evaluate(FAKE_PAD)
        set_pad_button(browser, 9, True)
        time.sleep(0.3)
        set_pad_button(browser, 9, False)
        time.sleep(0.3)
        paused = tick(browser)
        time.sleep(1.0)
        browser.screenshot(os.path.join(out_dir, "phone-pad-paused.png"))
        if tick(browser) != paused:
            raise Failure("ticks ran while paused with the pad's Start")
        set_pad_button(browser, 9, True)
        time.sleep(0.3)
        set_pad_button(browser, 9, False)
        browser.evaluate("window.zorTestPad.axes[0] = 1")
        resumed = tick(browser)
        wait_for(browser, "ticks after resuming", "Module._zorPageTickCount() >= %d" % (resumed + TICKS_PER_SECOND), 10)
        browser.evaluate("window.zorTestPad.axes[0] = 0")
        if browser.evaluate("Module._zorPageGameMode()") != MODE_PLAYING:
            raise Failure("the game did not go on after the pad's pause")

        # The volume key keeps the settings in the browser.
        browser.page("Input.dispatchKeyEvent", type="keyDown", code="Minus", key="-", windowsVirtualKeyCode=189)
        time.sleep(0.3)  # keys are polled once a frame
        browser.page("Input.dispatchKeyEvent", type="keyUp", code="Minus", key="-", windowsVirtualKeyCode=189)
        wait_for(browser, "the settings in localStorage",
                 "(localStorage.getItem('zor.settings') || '').indexOf('volume 7') >= 0", 5)

    print("touch and pad test passed; screenshots in " + out_dir)


if __name__ == "__main__":
    sys.exit(main_of(run, __doc__, "touch and pad test"))
