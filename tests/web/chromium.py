"""A small driver of headless Chromium for the web tests: serves a folder on 127.0.0.1,
starts Debian's chromium with a new empty profile, and speaks the DevTools protocol with it
over a pipe (--remote-debugging-pipe: JSON messages ending in a NUL byte on fds 3 and 4),
so no WebSocket library is needed. Every wait has its own limit and says what it waited for.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import subprocess
import tempfile
import threading
import time


class Timeout(AssertionError):
    pass


def find_chromium():
    """The browser: $DOF_CHROMIUM, else chromium or chromium-browser on PATH."""
    named = os.environ.get("DOF_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    raise RuntimeError("no chromium on PATH (Debian package chromium), nor DOF_CHROMIUM")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class Server:
    """The folder on http://127.0.0.1:<free port>/ in a thread of this process."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """One headless Chromium with one page, driven through the DevTools protocol."""

    def __init__(self, width=1024, height=800, extra=()):
        self.closed = False
        self.profile = tempfile.mkdtemp(prefix="dof-chromium-")
        command = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic",
                   "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync",
                   "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
                   "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                   "--window-size=%d,%d" % (width, height)] + list(extra) + ["about:blank"]
        # Chromium's sandbox refuses to start as root; nowhere else is it switched off.
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        self.stderr = open(os.path.join(self.profile, "stderr.log"), "wb")
        self.process = subprocess.Popen(
            command, stdin=subprocess.DEVNULL, stdout=self.stderr, stderr=self.stderr,
            pass_fds=(3, 4), preexec_fn=_fds(to_browser_read, from_browser_write))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.console = []
        self.session = None
        targets = self.call("Target.getTargets", limit=60)["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                 flatten=True, session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    # ---- The protocol ----
    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            written = os.write(self.to_browser, data)
            data = data[written:]

    def _receive(self, deadline):
        import select
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("chromium ended: " + self.log_tail())
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _note(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            args = message["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                         for a in args))
        self.events.append(message)

    def call(self, method, limit=30, session=True, **params):
        """One command; its result, or an AssertionError naming the command and the error."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        self._send(message)
        deadline = time.monotonic() + limit
        while True:
            reply = self._receive(deadline)
            if reply is None:
                raise Timeout("no answer to %s within %d s" % (method, limit))
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise AssertionError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._note(reply)

    def pump(self, seconds):
        """Reads events for that long (the page runs meanwhile)."""
        deadline = time.monotonic() + seconds
        while True:
            message = self._receive(deadline)
            if message is None:
                return
            self._note(message)

    # ---- The page ----
    def before_each_page(self, script):
        self.call("Page.addScriptToEvaluateOnNewDocument", source=script)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=True)

    def evaluate(self, expression, limit=30):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True, limit=limit)
        if "exceptionDetails" in result:
            raise AssertionError("page: %s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, what, limit):
        """Evaluates the expression until it is true; fails after `limit` seconds with `what`."""
        deadline = time.monotonic() + limit
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Timeout("waited %d s for %s; the page says: %s" %
                              (limit, what, self.page_text()))
            self.pump(0.25)

    def page_text(self):
        try:
            return self.evaluate("document.body ? document.body.innerText.slice(0, 2000) : ''",
                                 limit=10)
        except AssertionError as e:
            return str(e)

    def key(self, code, key, virtual_code, down=True, modifiers=0, text=None):
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": key,
                  "windowsVirtualKeyCode": virtual_code, "modifiers": modifiers}
        if down and text:
            params["type"] = "keyDown"
            params["text"] = text
        elif down:
            params["type"] = "rawKeyDown"
        self.call("Input.dispatchKeyEvent", **params)

    def press(self, code, key, virtual_code, modifiers=0, text=None):
        self.key(code, key, virtual_code, True, modifiers, text)
        self.key(code, key, virtual_code, False, modifiers)

    def type_text(self, text):
        for c in text:
            if c == " ":
                self.press("Space", " ", 32, text=" ")
            elif c.isalpha():
                self.press("Key" + c.upper(), c, ord(c.upper()), text=c)
            elif c.isdigit():
                self.press("Digit" + c, c, ord(c), text=c)
            elif c == ".":
                self.press("Period", ".", 190, text=".")
            else:
                raise ValueError("no key for %r" % c)

    def screenshot(self, selector="#canvas"):
        """PNG bytes of the element's box on the page."""
        box = self.evaluate("(function(){var r=document.querySelector(%s).getBoundingClientRect();"
                            "return [r.left, r.top, r.width, r.height];})()" % json.dumps(selector))
        clip = {"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1}
        data = self.call("Page.captureScreenshot", format="png", clip=clip, limit=60)["data"]
        return base64.b64decode(data)

    def log_tail(self):
        try:
            with open(os.path.join(self.profile, "stderr.log"), "rb") as f:
                return f.read()[-2000:].decode("utf-8", "replace")
        except OSError:
            return ""

    def close(self):
        if self.closed:
            return
        self.closed = True
        try:
            self.call("Browser.close", limit=10, session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)
        os.close(self.to_browser)
        os.close(self.from_browser)
        self.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def _fds(read_end, write_end):
    """In the child: the protocol's pipe ends on fds 3 (commands) and 4 (answers)."""
    def arrange():
        os.dup2(read_end, 3)
        os.dup2(write_end, 4)
    return arrange
