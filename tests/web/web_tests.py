#!/usr/bin/env python3
"""The web build in headless Chromium: the page is served from <web build>/dist on 127.0.0.1
and driven over the DevTools protocol (chromium.py). Each case gets a browser with a new,
empty profile (so an empty localStorage). Usage:

    web_tests.py --build build --web build-web [--only NAME[,NAME...]]

start_view compares the page's start view with the Linux build's (dof under a virtual X
server, its F9 screenshot): mean absolute difference below 2 of 255, as for the Windows
build. The pictures are kept in <web build>/test-pictures.
"""

import argparse
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402
from pixels import mean_difference, mean_level, read_png, read_tga  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUNNING = "document.body && document.body.getAttribute('data-dof-state') === 'running'"
ENDED = "document.body && document.body.getAttribute('data-dof-state') === 'ended'"
# Long enough for the focus to settle after the first frames, as the Windows check waits.
SETTLE_SECONDS = 6
# The start view as the program always drew it: no frame-rate text, and the frame itself
# (no refinement while still, no sub-pixel offsets), which a slow renderer reaches as soon
# as a fast one.
PLAIN_SETTINGS = {"ShowFPS": 0, "RefineWhenStill": 0, "AntiAliasing": 0}
PLAIN = "".join("localStorage.setItem('Ombrix/%s', '%d');" % item for item in PLAIN_SETTINGS.items())


class Context:
    def __init__(self, build, web):
        self.build = os.path.abspath(build)
        self.web = os.path.abspath(web)
        self.dist = os.path.join(self.web, "dist")
        self.pictures = os.path.join(self.web, "test-pictures")
        os.makedirs(self.pictures, exist_ok=True)


def start_page(context, browser, server, query="", before=None):
    if before:
        browser.before_each_page(before)
    browser.navigate(server.url("index.html" + query))
    browser.wait_for(RUNNING, "the page to load dof and start it", 120)


def page_picture(browser, keep=None):
    data = browser.screenshot()
    if keep:
        with open(keep, "wb") as f:
            f.write(data)
    return read_png(data)


def linux_start_view(context):
    """The Linux build's start view: dof in a virtual X server, F9 a few seconds in."""
    home = tempfile.mkdtemp(prefix="dof-web-linux-")
    try:
        config = os.path.join(home, "config", "Ombrix")
        os.makedirs(config)
        with open(os.path.join(config, "settings.reg"), "w") as f:
            for name, value in PLAIN_SETTINGS.items():
                f.write('"%s"=dword:%08x\n' % (name, value))
        desktop = os.path.join(home, "Desktop")
        os.makedirs(desktop)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        dof = os.path.join(context.build, "demo", "Dof", "dof")
        script = ('"$1" & pid=$!; sleep %d; xdotool search --sync --limit 1 --name . >/dev/null; '
                  'xdotool key F9; i=0; while [ ! -s "$2"/Screenshot00.tga ] && [ $i -lt 300 ]; '
                  'do sleep 0.1; i=$((i+1)); done; sleep 0.5; xdotool key Escape; '
                  'i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; '
                  'kill $pid 2>/dev/null; true' % SETTLE_SECONDS)
        subprocess.run([os.path.join(SOURCE, "scripts", "with-xvfb"), "sh", "-c", script, "sh",
                        dof, desktop], env=env, cwd=os.path.dirname(dof), timeout=180,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shot = os.path.join(desktop, "Screenshot00.tga")
        assert os.path.exists(shot), "the Linux dof saved no screenshot within 30 s of F9"
        with open(shot, "rb") as f:
            data = f.read()
        with open(os.path.join(context.pictures, "linux-start.tga"), "wb") as f:
            f.write(data)
        return read_tga(data)
    finally:
        shutil.rmtree(home, ignore_errors=True)


# ---- Cases ------------------------------------------------------------------------------

def case_start_view(context, browser, server):
    linux = linux_start_view(context)
    start_page(context, browser, server, before=PLAIN)
    browser.pump(SETTLE_SECONDS)
    web = page_picture(browser, os.path.join(context.pictures, "web-start.png"))
    assert mean_level(web) > 10, "the page's canvas is black"
    difference = mean_difference(linux, web)
    print("    mean absolute difference of the start views: %.3f of 255" % difference)
    assert difference < 2.0, "the page draws another picture (%.3f of 255)" % difference


def case_keys(context, browser, server):
    start_page(context, browser, server, before=PLAIN)
    browser.pump(3)
    start = page_picture(browser)
    # F1 opens the menu over the view.
    browser.press("F1", "F1", 112)
    browser.pump(2)
    menu = page_picture(browser)
    assert mean_difference(start, menu) > 3, "F1 showed no menu"
    browser.press("F1", "F1", 112)
    browser.pump(2)
    # Tab opens the console; a camera recording is started by a typed command.
    browser.press("Tab", "Tab", 9)
    browser.pump(1)
    browser.type_text("demorec keys.path")
    browser.press("Enter", "Enter", 13, text="\r")
    browser.press("Tab", "Tab", 9)
    browser.pump(1)
    # Up flies forward while held.
    browser.key("ArrowUp", "ArrowUp", 38, True)
    browser.pump(2.5)
    browser.key("ArrowUp", "ArrowUp", 38, False)
    browser.pump(1)
    moved = page_picture(browser, os.path.join(context.pictures, "web-after-up.png"))
    browser.press("Tab", "Tab", 9)
    browser.type_text("demostop")
    browser.press("Enter", "Enter", 13, text="\r")
    browser.press("Tab", "Tab", 9)
    browser.pump(1)
    assert mean_difference(start, moved) > 8, "Up did not move the camera"
    # F9 saves a screenshot on the page's desktop, a PNG file in a page, which the page offers
    # as a download.
    browser.press("F9", "F9", 120)
    browser.wait_for("Object.keys(Module.dofOffered || {}).some(function(p) {"
                     "return /Desktop\\/Screenshot00\\.png$/.test(p); })",
                     "F9's screenshot to be offered as a download", 30)
    encoded = browser.evaluate(
        "(function(){var d=Module.FS.readFile('/home/web_user/Desktop/Screenshot00.png');"
        "var s='';for(var i=0;i<d.length;i+=8192)s+=String.fromCharCode.apply(null,"
        "d.subarray(i,i+8192));return btoa(s);})()")
    shot = read_png(base64.b64decode(encoded))
    assert shot[:2] == (800, 600), "the screenshot is %dx%d" % shot[:2]
    assert mean_level(shot) > 10, "the screenshot is black"
    size = browser.wait_for(
        "(function(){try{return Module.FS.stat('/demo/Dof/keys.path').size}catch(e){return 0}})()",
        "the console's demorec to write keys.path", 30)
    assert size % 24 == 0 and size >= 48, "keys.path holds %d bytes" % size
    # The Files button lists the recording, and its link hands the whole file to the browser
    # (the blob's size is caught on its way to the download).
    names, offered = browser.evaluate(
        "(function(){var sizes=[],made=URL.createObjectURL;"
        "URL.createObjectURL=function(b){sizes.push(b.size);return made.call(URL,b);};"
        "try{document.getElementById('filesButton').click();"
        "var links=[].slice.call(document.querySelectorAll('#files a'));"
        "links.forEach(function(a){if(a.textContent==='keys.path')a.click();});"
        "return [links.map(function(a){return a.textContent;}),sizes];}"
        "finally{URL.createObjectURL=made;}})()")
    assert "keys.path" in names, "the Files button lists %s" % names
    assert offered == [size], "the download of keys.path holds %s bytes, not %d" % (offered, size)


def alt_enter(browser):
    browser.key("AltLeft", "Alt", 18, True, modifiers=1)
    browser.key("Enter", "Enter", 13, True, modifiers=1)
    browser.key("Enter", "Enter", 13, False, modifiers=1)
    browser.key("AltLeft", "Alt", 18, False)


CANVAS_STATE = ("(function(){var c=document.getElementById('canvas');"
                "return [document.fullscreenElement === c, c.width, c.height, screen.width,"
                " screen.height, document.body.getAttribute('data-dof-state')];})()")


def case_fullscreen(context, browser, server):
    start_page(context, browser, server)
    browser.pump(2)
    # Alt+Enter: a new window pass with a popup window, shown in the browser's fullscreen at
    # the screen's size; Alt+Enter again comes back to the 800x600 window.
    alt_enter(browser)
    browser.wait_for(CANVAS_STATE + "[0]", "the canvas to go fullscreen after Alt+Enter", 60)
    browser.pump(2)
    state = browser.evaluate(CANVAS_STATE)
    assert state[1:3] == state[3:5], "fullscreen canvas %dx%d on a %dx%d screen" % tuple(state[1:5])
    assert mean_level(page_picture(browser)) > 10, "the fullscreen canvas is black"
    alt_enter(browser)
    browser.wait_for("!(" + CANVAS_STATE + "[0])", "the canvas to leave fullscreen", 60)
    browser.pump(2)
    state = browser.evaluate(CANVAS_STATE)
    assert state[1:3] == [800, 600] and state[5] == "running", state
    # The page's button does what Alt+Enter does.
    browser.evaluate("document.getElementById('fullscreen').click()")
    browser.wait_for(CANVAS_STATE + "[0]", "the Fullscreen button to go fullscreen", 60)
    browser.pump(2)
    assert mean_level(page_picture(browser)) > 10, "the fullscreen canvas is black"


CANVAS_SIZE = "(function(){var c=document.getElementById('canvas');return [c.width, c.height];})()"


def case_page_resize(context, browser, server):
    start_page(context, browser, server)
    browser.pump(2)
    # A page smaller than the window makes the canvas smaller (a size message), and the
    # asked size comes back when the page has room again.
    browser.call("Emulation.setDeviceMetricsOverride", width=640, height=480,
                 deviceScaleFactor=1, mobile=False)
    browser.wait_for(CANVAS_SIZE + "[0] === 640 && " + CANVAS_SIZE + "[1] <= 480",
                     "the canvas to fit a 640x480 page", 30)
    browser.pump(2)
    assert mean_level(page_picture(browser)) > 10, "the smaller canvas is black"
    browser.call("Emulation.clearDeviceMetricsOverride")
    browser.wait_for(CANVAS_SIZE + ".join('x') === '800x600'",
                     "the canvas to come back to 800x600", 30)
    browser.pump(2)
    assert mean_level(page_picture(browser)) > 10, "the canvas is black after the resize"


def quit_page(browser):
    browser.press("Escape", "Escape", 27)
    browser.wait_for(ENDED, "dof to end after Escape", 60)


def case_setting_kept(context, browser, server):
    start_page(context, browser, server)
    browser.pump(1)
    before = browser.evaluate("localStorage.getItem('Ombrix/ShowFPS')")
    # Space switches the frame-rate text; the settings are saved as dof ends.
    browser.press("Space", " ", 32, text=" ")
    browser.pump(1)
    quit_page(browser)
    stored = browser.evaluate("localStorage.getItem('Ombrix/ShowFPS')")
    assert stored is not None and stored != before, "ShowFPS was stored as %r (before %r)" % (
        stored, before)
    browser.reload()
    browser.wait_for(RUNNING, "the reloaded page to start dof", 120)
    browser.pump(1)
    quit_page(browser)
    again = browser.evaluate("localStorage.getItem('Ombrix/ShowFPS')")
    assert again == stored, "the reloaded dof did not keep ShowFPS=%s (it saved %r)" % (stored, again)


def case_benchmark(context, browser, server):
    browser.navigate(server.url("index.html?benchmark=flight.path&frames=200&warmup=10"))
    browser.wait_for(ENDED, "the benchmark of 210 frames to end", 600)
    text = browser.evaluate("document.getElementById('output').textContent")
    status = browser.evaluate("document.body.getAttribute('data-dof-status')")
    print("    " + text.strip().replace("\n", "\n    "))
    assert status == "0", "the benchmark ended with status %s" % status
    for line in ("renderer", "window   800x600", "frames   200 (after 10 warm-up frames)",
                 "median", "p95", "fps"):
        assert line in text, "no %r in the summary" % line
    assert any("median" in line for line in browser.console), "the summary is not in the console"


def case_no_webgl2(context, browser, server):
    browser.close()
    browser = chromium.Browser(extra=["--disable-webgl2", "--disable-webgl"])
    try:
        browser.navigate(server.url("index.html"))
        browser.wait_for("document.body && document.body.getAttribute('data-dof-state') === "
                         "'no-webgl2'", "the page to find no WebGL 2", 60)
        assert "no WebGL 2" in browser.page_text()
    finally:
        browser.close()


def case_missing_data(context, browser, server):
    folder = tempfile.mkdtemp(prefix="dof-web-nodata-")
    try:
        for name in ("index.html", "dof.js", "dof.wasm"):
            shutil.copy(os.path.join(context.dist, name), folder)
        broken = chromium.Server(folder)
        try:
            browser.navigate(broken.url("index.html"))
            browser.wait_for("document.body && document.body.getAttribute('data-dof-state') === "
                             "'load-failed'", "the page to report the missing data", 60)
            text = browser.page_text()
            assert "Could not load dof.data" in text, text
        finally:
            broken.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_platform_contract(context, browser, server):
    folder = os.path.join(context.web, "contract")
    assert os.path.exists(os.path.join(folder, "web_platform_contract.js")), \
        "build web_platform_contract first (make test-web does)"
    contract = chromium.Server(folder)
    try:
        browser.navigate(contract.url("contract.html"))
        status = browser.wait_for("document.body && document.body.getAttribute('data-status')",
                                  "the platform contract's tests to end", 120)
        output = browser.evaluate("document.getElementById('output').textContent")
        summary = [line for line in output.splitlines() if line.startswith("[  ")]
        print("    " + (summary[-1] if summary else "(no summary)"))
        assert status == "0" and "[  PASSED  ]" in output, output
    finally:
        contract.close()


CASES = [
    ("start_view", case_start_view),
    ("keys", case_keys),
    ("setting_kept", case_setting_kept),
    ("fullscreen", case_fullscreen),
    ("page_resize", case_page_resize),
    ("benchmark", case_benchmark),
    ("platform_contract", case_platform_contract),
    ("no_webgl2", case_no_webgl2),
    ("missing_data", case_missing_data),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--web", default="build-web")
    parser.add_argument("--only", default="")
    options = parser.parse_args()
    context = Context(options.build, options.web)
    wanted = [n for n in options.only.split(",") if n]
    failed = []
    server = chromium.Server(context.dist)
    try:
        for name, case in CASES:
            if wanted and name not in wanted:
                continue
            print("web test %s" % name, flush=True)
            started = time.monotonic()
            browser = chromium.Browser()
            try:
                case(context, browser, server)
                print("    passed (%.0f s)" % (time.monotonic() - started), flush=True)
            except Exception:
                failed.append(name)
                print("    FAILED:\n" + traceback.format_exc(), flush=True)
                print("    chromium said: " + browser.log_tail()[-800:], flush=True)
            finally:
                browser.close()
    finally:
        server.close()
    if failed:
        print("web tests failed: " + ", ".join(failed))
        return 1
    print("web tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
