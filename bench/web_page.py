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
import time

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
// The page's own work per keystroke in the message body: from the input event
// reaching the window (capture) to its leaving it (bubbling), the page's listener
// on the body between.
window.inputHandled = [];
let inputStart = 0;
addEventListener("input", () => {
	inputStart = performance.now();
}, true);
addEventListener("input", () => {
	window.inputHandled.push(performance.now() - inputStart);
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
# bench_web_native makes. The first loop includes the browser's tier-up from its
# baseline compiler; the second runs warmed. Then COUNT seedings of the random
# source, as each flame does, each with its first value drawn.
LOOP = """
const lib = window.flameModule, count = arguments[0];
const text = (s) => {
	const bytes = new TextEncoder().encode(s + "\\0");
	const at = lib.malloc(bytes.length);
	new Uint8Array(lib.memory.buffer, at, bytes.length).set(bytes);
	return at;
};
const from = text("Yours truly"), target = text("Mr. Bozo");
const flames = () => {
	let bytes = 0;
	const start = performance.now();
	for (let seed = 1; seed <= count; seed++) {
		if (lib.vexomat_web_compose(seed, 0, 0, 0, from, target, 0, 0, 0) !== 0)
			throw new Error("no flame");
		bytes += lib.vexomat_web_flame_length();
	}
	return [(performance.now() - start) * 1e6 / count, bytes];
};
const [first, bytes] = flames();
const [warmed] = flames();
let drawn = 0;
const start = performance.now();
for (let seed = 1; seed <= count; seed++) {
	const source = lib.vexomat_flame_random_new(seed);
	if (source === 0)
		throw new Error("no random source");
	drawn ^= lib.vexomat_flame_random_next(source);
	lib.vexomat_flame_random_free(source);
}
const seeding = (performance.now() - start) * 1e6 / count;
lib.free(from);
lib.free(target);
return [first, warmed, bytes, seeding, drawn];
"""

# A text area with nothing around it, given the page's body's text and look:
# what the browser itself spends on a keystroke there.
BARE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>bare</title></head>
<body><textarea id="body" rows="16" spellcheck="false" autocomplete="off"></textarea></body></html>
"""

KEYSTROKES = 3
KEYSTROKE_RUNS = 5
LARGE = 10 * 1024 * 1024
SMALL = 1024
LOOK = ["width", "height", "font", "padding", "border", "boxSizing", "whiteSpace"]

# The page's flame and the look of its body, for the bare text area.
MODEL = """
const body = document.getElementById("body"), style = getComputedStyle(body);
return [body.value, Object.fromEntries(arguments[0].map((name) => [name, style[name]]))];
"""

# Fills the body with copies of a flame up to the size asked, as if typed: the
# caret at the end and the body's input listener told.
FILL = """
const body = document.getElementById("body"), [size, flame, look] = arguments;
Object.assign(body.style, look);
body.value = flame.repeat(Math.ceil(size / flame.length)).slice(0, size);
body.focus();
body.setSelectionRange(size, size);
body.dispatchEvent(new InputEvent("input", {bubbles: true, inputType: "insertText", data: "x"}));
window.inputHandled = [];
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


def keystroke(driver):
    """Seconds from sending one key to the browser's having handled it."""
    key = {"key": "a", "code": "KeyA", "windowsVirtualKeyCode": 65}
    start = time.perf_counter()
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "text": "a", **key})
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", **key})
    return time.perf_counter() - start


def open_body(driver, url):
    driver.get("about:blank")
    driver.get(url)
    WebDriverWait(driver, TIMEOUT).until(
        lambda d: d.execute_script("return document.getElementById('body').value !== ''"
                                   " || !document.getElementById('flame')"), "the page's flame")


def keystrokes(driver, size, flame, look):
    """KEYSTROKES keys typed at the end of a body of size characters in the page
    open: the time of each, and the page's own work on each."""
    driver.execute_script(FILL, size, flame, look)
    keystroke(driver)
    times = [keystroke(driver) for _ in range(KEYSTROKES)]
    typed, handled = driver.execute_script(
        "return [document.getElementById('body').value.length, window.inputHandled]")
    if typed != size + KEYSTROKES + 1:
        sys.exit(f"the keys typed made a body of {typed} characters, not {size + KEYSTROKES + 1}")
    return times, handled[1:]


def main():
    page, native, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    work = tempfile.mkdtemp(prefix="vexomat-bench-web-")
    driver = None
    try:
        minimal = pathlib.Path(work, "minimal.html")
        minimal.write_text(MINIMAL)
        bare = pathlib.Path(work, "bare.html")
        bare.write_text(BARE)
        driver = start_browser(os.path.join(work, "profile"))
        page_url = pathlib.Path(page).resolve().as_uri() + "#seed=1"
        shown, reference, first, warmed, natively = [], [], [], [], []
        seeded, seeded_natively = [], []
        typed = {"small": [], "large": [], "bare": []}
        handled = []
        for _ in range(runs):
            reference.append(first_shown(driver, minimal.as_uri()))
            shown.append(first_shown(driver, page_url))
            ns, warm, page_bytes, seeding, drawn = driver.execute_script(LOOP, COUNT)
            first.append(ns)
            warmed.append(warm)
            seeded.append(seeding)
            out = subprocess.run([native, str(COUNT)], check=True, capture_output=True, text=True).stdout
            match = re.match(r"([\d.]+) ns per flame, (\d+) bytes\n([\d.]+) ns per seeding, (-?\d+) drawn", out)
            natively.append(float(match[1]))
            seeded_natively.append(float(match[3]))
            if (int(match[2]), int(match[4])) != (page_bytes, drawn):
                sys.exit(f"the page composed {page_bytes} bytes and drew {drawn}, "
                         f"the native library {match[2]} and {match[4]}")
            if len(typed["large"]) >= KEYSTROKE_RUNS * KEYSTROKES:
                continue
            open_body(driver, page_url)
            flame, look = driver.execute_script(MODEL, LOOK)
            for name, url, size in (("small", page_url, SMALL), ("large", page_url, LARGE),
                                    ("bare", bare.as_uri(), LARGE)):
                open_body(driver, url)
                times, work_done = keystrokes(driver, size, flame, {} if url == page_url else look)
                typed[name] += times
                if name == "large":
                    handled += work_done
        a, b = statistics.median(shown), statistics.median(reference)
        print(f"| web page: open to first flame shown / a minimal page's first text shown "
              f"| {a / b:.2f} | {a:.1f} ms | {b:.1f} ms | (shown) |")
        a, b = statistics.median(first), statistics.median(natively)
        print(f"| web page: time per flame, WebAssembly in Chromium (first loop) / native library "
              f"| {a / b:.2f} | {a / 1000:.2f} us | {b / 1000:.2f} us | (shown) |")
        a = statistics.median(warmed)
        print(f"| web page: time per flame, WebAssembly in Chromium (warmed, second loop) / native library "
              f"| {a / b:.2f} | {a / 1000:.2f} us | {b / 1000:.2f} us | (shown) |")
        a, b = statistics.median(seeded), statistics.median(seeded_natively)
        print(f"| web page: seeding the random source of a flame, WebAssembly in Chromium / native library "
              f"| {a / b:.2f} | {a / 1000:.2f} us | {b / 1000:.2f} us | (shown) |")
        a, b = statistics.median(seeded), statistics.median(warmed)
        print(f"| web page: seeding's share of a warmed flame in Chromium "
              f"| {a / b:.2f} | {a / 1000:.2f} us | {b / 1000:.2f} us | (shown) |")
        a, b = statistics.median(typed["large"]) * 1000, statistics.median(typed["small"]) * 1000
        print(f"| web page: keystroke at the end of a 10 MiB message body / of a 1 KiB one "
              f"| {a / b:.2f} | {a:.1f} ms | {b:.1f} ms | (shown: the browser's own text area) |")
        b = statistics.median(typed["bare"]) * 1000
        print(f"| web page: keystroke at the end of a 10 MiB message body / the same in a bare text area "
              f"| {a / b:.2f} | {a:.1f} ms | {b:.1f} ms | <= 1.2 |")
        c = statistics.median(handled)
        print(f"| web page: the page's own work per keystroke in a 10 MiB body / the whole keystroke "
              f"| {c / a:.4f} | {c:.2f} ms | {a:.1f} ms | (shown) |")
        print(f"| web page: file size / 512 KiB | {os.path.getsize(page) / 524288:.2f} "
              f"| {os.path.getsize(page) / 1024:.1f} KiB | 512 KiB | <= 1 |")
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
