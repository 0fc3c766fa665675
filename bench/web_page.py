#!/usr/bin/python3
"""Measures the web page in headless Chromium for bench/web-page.sh.
Usage: web_page.py PAGE NATIVE RUNS"""
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

COUNT = 20000
TIMEOUT = 60

# Installed before any script of the page runs: notes when a text first goes into
# the text area "body", and the time of the frame after it (two animation frames
# later, that frame has been drawn); keeps the flame module the page instantiates.
HOOKS = """
const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value");
Object.defineProperty(HTMLTextAreaElement.prototype, "value", {
	configurable: true,
	get: setter.get,
	set(text) {
		setter.set.call(this, text);
		if (this.id === "body" && text !== "" && window.firstShown === undefined) {
			window.firstShown = null;
			requestAnimationFrame(() => requestAnimationFrame(() => {
				window.firstShown = performance.now();
			}));
		}
	},
});
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = function (...args) {
	return instantiate.apply(this, args).then((result) => {
		window.flameModule = result.instance.exports;
		return result;
	});
};
"""

MINIMAL = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>minimal</title></head>
<body><textarea id="body"></textarea>
<script>document.getElementById("body").value = "A text.";</script></body></html>
"""

# COUNT plain flames, seeds 1 to COUNT, through the page's own module: the calls
# bench_web_native makes.
LOOP = """
const lib = window.flameModule, count = arguments[0];
const text = (s) => {
	const bytes = new TextEncoder().encode(s + "\\0");
	const at = lib.malloc(bytes.length);
	new Uint8Array(lib.memory.buffer, at, bytes.length).set(bytes);
	return at;
};
const from = text("Yours truly"), target = text("Mr. Bozo");
let bytes = 0;
const start = performance.now();
for (let seed = 1; seed <= count; seed++) {
	if (lib.vexomat_web_compose(seed, 0, 0, from, target, 0, 0, 0) !== 0)
		throw new Error("no flame");
	bytes += lib.vexomat_web_flame_length();
}
const ns = (performance.now() - start) * 1e6 / count;
lib.free(from);
lib.free(target);
return [ns, bytes];
"""


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOOKS})
    return driver


def first_shown(driver, url):
    driver.get("about:blank")
    driver.get(url)
    return WebDriverWait(driver, TIMEOUT).until(
        lambda d: d.execute_script("return window.firstShown"), "the first text shown")


def main():
    page, native, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    work = tempfile.mkdtemp(prefix="vexomat-bench-web-")
    driver = None
    try:
        minimal = pathlib.Path(work, "minimal.html")
        minimal.write_text(MINIMAL)
        driver = start_browser(os.path.join(work, "profile"))
        page_url = pathlib.Path(page).resolve().as_uri() + "#seed=1"
        shown, reference, in_page, natively = [], [], [], []
        for _ in range(runs):
            reference.append(first_shown(driver, minimal.as_uri()))
            shown.append(first_shown(driver, page_url))
            ns, page_bytes = driver.execute_script(LOOP, COUNT)
            in_page.append(ns)
            out = subprocess.run([native, str(COUNT)], check=True, capture_output=True, text=True).stdout
            match = re.match(r"([\d.]+) ns per flame, (\d+) bytes", out)
            natively.append(float(match[1]))
            if int(match[2]) != page_bytes:
                sys.exit(f"the page composed {page_bytes} bytes, the native library {match[2]}")
        a, b = statistics.median(shown), statistics.median(reference)
        print(f"| web page: open to first flame shown / a minimal page's first text shown "
              f"| {a / b:.2f} | {a:.1f} ms | {b:.1f} ms | (shown) |")
        a, b = statistics.median(in_page), statistics.median(natively)
        print(f"| web page: time per flame, WebAssembly in Chromium / native library "
              f"| {a / b:.2f} | {a / 1000:.2f} us | {b / 1000:.2f} us | (shown) |")
        print(f"| web page: file size / 256 KiB | {os.path.getsize(page) / 262144:.2f} "
              f"| {os.path.getsize(page) / 1024:.1f} KiB | 256 KiB | <= 1 |")
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
