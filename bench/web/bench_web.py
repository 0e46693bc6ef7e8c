#!/usr/bin/env python3
"""The recorded flight in dof's benchmark mode, in the page (headless Chromium, WebGL 2) and
in the Linux dof (a virtual X server, Mesa), one after the other on the same machine, both at
800x600 with the first-run settings: both summaries, then the ratio of the medians.

    bench_web.py --build build --web build-web [--frames 200]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
import chromium  # noqa: E402


def median(summary):
    found = re.search(r"^median\s+([0-9.]+) ms", summary, re.M)
    return float(found.group(1)) if found else None


def page(dist, frames, warmup):
    server = chromium.Server(dist)
    browser = chromium.Browser()
    try:
        browser.navigate(server.url("index.html?benchmark=flight.path&frames=%d&warmup=%d" %
                                    (frames, warmup)))
        browser.wait_for("document.body && document.body.getAttribute('data-dof-state') === "
                         "'ended'", "the page's benchmark to end", 60 + frames * 5)
        return browser.evaluate("document.getElementById('output').textContent")
    finally:
        browser.close()
        server.close()


def native(build, frames, warmup):
    home = tempfile.mkdtemp(prefix="dof-bench-web-")
    try:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        dof_dir = os.path.join(build, "demo", "Dof")
        result = subprocess.run(
            [os.path.join(SOURCE, "scripts", "with-xvfb"), os.path.join(dof_dir, "dof"), "--data",
             dof_dir, "--benchmark", os.path.join(build, "demo", "Flights", "flight.path"),
             "--frames", str(frames), "--warmup", str(warmup)],
            env=env, capture_output=True, text=True, timeout=60 + frames * 5)
        return result.stdout + result.stderr
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--web", default="build-web")
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--warmup", type=int, default=50)
    options = parser.parse_args()
    print("== dof, 800x600", flush=True)
    linux = native(os.path.abspath(options.build), options.frames, options.warmup)
    print(linux.strip(), flush=True)
    print("== the page in headless Chromium, 800x600", flush=True)
    web = page(os.path.join(os.path.abspath(options.web), "dist"), options.frames, options.warmup)
    print(web.strip(), flush=True)
    a, b = median(linux), median(web)
    if not a or not b:
        print("bench_web: no median to compare")
        return 1
    print("median: dof %.3f ms, the page %.3f ms, ratio %.3f" % (a, b, b / a))
    return 0


if __name__ == "__main__":
    sys.exit(main())
