#!/usr/bin/python3
"""The web page in a real browser: headless Chromium driven through Selenium, the
page opened from file://. Its flames are compared byte for byte with what
vexomat-flame prints for the same seed and options; the browser's own network
log shows that nothing is fetched; axe-core, run inside the page, finds no
accessibility fault in light or dark colours; the keyboard reaches every control.

Usage: page_test.py PAGE FLAME AXE [unittest arguments]
  PAGE   the built page (scripts/web)
  FLAME  the vexomat-flame program
  AXE    axe-core's axe.min.js (tests/browser/node_modules, put there by scripts/setup)
"""
import concurrent.futures
import functools
import http.server
import itertools
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

PAGE = FLAME = AXE = None
TIMEOUT = 60
LARGEST_PAGE = 512 * 1024

# A book of the visitor's own: Greek, a title of its own, a placeholder-free K-12,
# a name that is markup, and one warning (an intro with a newline).
SMALL_BOOK = """[book]
name = "Small <b>ook</b>"
language = "el"
title = 'Δρ. '
insults = ["ηλίθιε", "Oaf\\t"]
[educated]
intros = ["Γεια %T", "Hi\\nthere"]
bodies = ["Όχι. ", "%I%I%I ", "No\\u0041 ", "%T, %F. "]
outros = ["Αντίο."]
ends = ["%F\\n"]
[k12]
intros = ["a"]
bodies = ["b ", "c ", "d "]
outros = ["c"]
ends = ["d"]
[cold-fusion]
intros = ["e"]
bodies = [\"\"\"f
g \"\"\", "%I "]
outros = ['h']
ends = ["i%T"]
"""

REPLY_ADDRESS_NOTE = ("This reply's address brings back its options and seed but not the text answered: "
                      "opened again, it gives that seed's plain flame.")

# In the order a visitor tabs through them; the style group is one stop.
TAB_ORDER = ["from", "target", "titles", "book", "load-book", "educated", "putz", "disbelief", "caps", "text",
             "flame", "body", "copy", "send"]


def command_line(seed, arguments, reply=None):
    """What vexomat-flame prints, as text."""
    command = [FLAME, "--seed", str(seed), *arguments]
    with tempfile.NamedTemporaryFile("wb") as text:
        if reply is not None:
            text.write(reply.encode())
            text.flush()
            command += ["--reply", text.name]
        return subprocess.run(command, check=True, capture_output=True).stdout.decode()


def fragment(seed, fields):
    return "#" + "&".join([f"seed={seed}"] + [f"{name}={urllib.parse.quote(value, safe='')}"
                                              for name, value in fields])


class Browser:
    """One headless Chromium with a profile of its own, logging its network traffic."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="vexomat-browser-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in ["--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1024,900",
                     f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        try:
            self.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")),
                                           options=options)
        except BaseException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.url = pathlib.Path(PAGE).resolve().as_uri()
        cls.browser = Browser()
        cls.driver = cls.browser.driver

        cls.books = tempfile.mkdtemp(prefix="vexomat-books-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.books, ignore_errors=True)

    def setUp(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    # What the page shows and holds.

    def wait(self, condition, what):
        return WebDriverWait(self.driver, TIMEOUT, poll_frequency=0.02).until(lambda _: condition(), what)

    def value(self, element_id):
        return self.driver.execute_script(
            "return document.getElementById(arguments[0]).value", element_id)

    def hash(self):
        return self.driver.execute_script("return location.hash")

    def note(self):
        return self.driver.find_element(By.ID, "note").text

    def open(self, address=""):
        """Opens the page afresh, as from a bookmark or a new tab."""
        self.driver.get("about:blank")
        self.driver.get(self.url + address)
        self.wait(lambda: self.driver.execute_script("return document.readyState") == "complete",
                  "the page to load")

    def flame_after(self, action):
        """Empties the message body, does action and returns the flame it brings."""
        self.driver.execute_script("document.getElementById('body').value = ''")
        action()
        return self.wait(lambda: self.value("body"), "a flame in the message body")

    def press_flame(self):
        return self.flame_after(lambda: self.driver.find_element(By.ID, "flame").click())

    def address_fields(self):
        return urllib.parse.parse_qs(self.hash()[1:], keep_blank_values=True)

    # The tests.

    def test_controls_have_the_options_windows_labels_and_defaults(self):
        self.open()
        controls = self.driver.execute_script("""
            return [...document.querySelectorAll('input:not([type=file]), select, textarea')].map((e) =>
                [e.id, e.labels[0].textContent.trim(), e.type === 'radio' || e.type === 'checkbox'
                    ? e.checked : e.value]);""")
        self.assertEqual(controls, [
            ["from", "Your name", "Yours truly"], ["target", "Recipient's name", "Mr. Bozo"],
            ["titles", "Virtual PhDs", "0"], ["book", "Phrase book", "classic"], ["educated", "Educated", True], ["k12", "K-12", False],
            ["cold-fusion", "Cold Fusion", False], ["putz", "Putz! trailer", False],
            ["disbelief", "Disbelief footnote", False], ["caps", "AOL compatability", False],
            ["text", "Text to answer", ""], ["body", "Message body", ""]])
        self.assertEqual(self.driver.execute_script(
            "return [...document.getElementById('titles').options].map((o) => o.text)"),
            [str(n) for n in range(7)])
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "fieldset legend").text, "Flame Style")
        self.assertEqual([self.driver.find_element(By.CSS_SELECTOR, selector).text for selector in ("h1", "h1 + p")],
                         ["Vexomat", "Composes a rude joke e-mail in this page, which sends nothing anywhere."])
        self.assertEqual([self.driver.find_element(By.ID, control).text
                          for control in ("flame", "copy", "send", "load-book")],
                         ["Flame that asshole", "Copy", "Send", "Load a book…"])

    def test_an_address_composes_what_the_command_line_prints(self):
        cases = [  # (seed, address fields, vexomat-flame arguments)
            (0, [], []),
            (1, [("style", "k12"), ("titles", "2"), ("putz", "1")],
             ["--style", "k12", "--titles", "2", "--putz"]),
            (4294967295, [("style", "cold-fusion"), ("titles", "6"), ("disbelief", "1"), ("caps", "1")],
             ["--style", "cold-fusion", "--titles", "6", "--disbelief", "--caps"]),
            (42, [("from", "Zoë & Co. = #1"), ("target", "Dr. Hyde?&seed=9")],
             ["--from", "Zoë & Co. = #1", "--target", "Dr. Hyde?&seed=9"]),
            (7, [("from", ""), ("target", " ")], ["--from", "", "--target", " "]),
            (2147483648, [("style", "educated"), ("titles", "0"), ("putz", "1"), ("disbelief", "1"),
                          ("caps", "1"), ("from", "<b>bold</b>")],
             ["--putz", "--disbelief", "--caps", "--from", "<b>bold</b>"]),
            (99, [("putz", "0"), ("caps", "0")], []),
        ]
        for seed, fields, arguments in cases:
            with self.subTest(seed=seed, fields=fields):
                self.open(fragment(seed, fields))
                shown = self.wait(lambda: self.value("body"), "the flame the address names")
                self.assertEqual(shown, command_line(seed, arguments))
                for name, value in fields:
                    if name in ("from", "target"):
                        self.assertEqual(self.value(name), value)

    def test_a_sweep_of_seeds_and_options_matches_the_command_line(self):
        # Every style, number of titles and modifier, over seeds spread across the
        # whole range, each composed by changing the address in place.
        styles = ["educated", "k12", "cold-fusion"]
        cases = []
        for n in range(84):
            style, titles, bits = styles[n % 3], str(n % 7), n % 8
            modifiers = [name for name, bit in (("putz", 2), ("disbelief", 1), ("caps", 4)) if bits & bit]
            cases.append(((n * 2654435761) % 4294967296,
                          [("style", style), ("titles", titles)] + [(name, "1") for name in modifiers],
                          ["--style", style, "--titles", titles] + ["--" + name for name in modifiers]))
        with concurrent.futures.ThreadPoolExecutor() as pool:
            expected = list(pool.map(lambda case: command_line(case[0], case[2]), cases))
        self.open()
        for (seed, fields, _), flame in zip(cases, expected):
            with self.subTest(seed=seed, fields=fields):
                shown = self.flame_after(lambda: self.driver.execute_script(
                    "location.hash = arguments[0]", fragment(seed, fields)))
                self.assertEqual(shown, flame)

    def test_the_button_draws_a_fresh_seed_that_the_address_names(self):
        self.open()
        self.driver.find_element(By.ID, "k12").click()
        Select(self.driver.find_element(By.ID, "titles")).select_by_visible_text("3")
        for box in ("putz", "caps"):
            self.driver.find_element(By.ID, box).click()
        target = self.driver.find_element(By.ID, "target")
        target.clear()
        target.send_keys("Ada Lovelace")
        arguments = ["--style", "k12", "--titles", "3", "--putz", "--caps", "--target", "Ada Lovelace"]
        seeds = []
        for _ in range(2):
            shown = self.press_flame()
            fields = self.address_fields()
            self.assertEqual(sorted(fields), ["caps", "putz", "seed", "style", "target", "titles"])
            self.assertEqual((fields["style"], fields["titles"], fields["target"]),
                             (["k12"], ["3"], ["Ada Lovelace"]))
            seeds.append(int(fields["seed"][0]))
            self.assertEqual(shown, command_line(seeds[-1], arguments))
        self.assertNotEqual(seeds[0], seeds[1])

        # The seed is the browser's cryptographic random source's.
        self.driver.execute_script("crypto.getRandomValues = (a) => { a[0] = 3141592653; return a; }")
        self.press_flame()
        self.assertEqual(self.address_fields()["seed"], ["3141592653"])
        seeds.append(3141592653)

        self.open(self.hash())
        self.assertEqual(self.wait(lambda: self.value("body"), "the flame again"),
                         command_line(seeds[-1], arguments))

    def test_a_text_to_answer_gets_the_command_lines_reply(self):
        texts = [
            "Tabs are better than spaces.\nEveryone knows that.\n\nAnd vi beats emacs, "
            "which anyone who has used both for more than a week will tell you.\n",
            "Ünïcödé, naïve café — 🔥🔥🔥\n\tindented by a tab\n\n\n\nlast paragraph after blank lines",
            # A text area holds line breaks as LF: the CR of a CRLF text is gone
            # before the library sees it.
            "Lines from a mail program\r\nend in CR LF, and this one is long enough\r\n\r\nto be quoted.\r\n",
        ]
        self.open()
        self.driver.find_element(By.ID, "cold-fusion").click()
        self.driver.find_element(By.ID, "disbelief").click()
        arguments = ["--style", "cold-fusion", "--disbelief"]
        for text in texts:
            with self.subTest(text=text[:20]):
                self.driver.execute_script(
                    "document.getElementById('text').value = arguments[0]", text)
                held = self.value("text")
                self.assertEqual(held, text.replace("\r\n", "\n"))
                shown = self.press_flame()
                address = self.hash()
                seed = int(self.address_fields()["seed"][0])
                self.assertEqual(shown, command_line(seed, arguments, reply=held))
                for word in ("Tabs", "Everyone", "café", "tab", "mail", "quoted"):
                    self.assertNotIn(word, urllib.parse.unquote(address))
                self.assertEqual(self.address_note(), REPLY_ADDRESS_NOTE)

                # The same address opened again in this page answers the text again.
                self.driver.execute_script("location.hash = ''")
                self.assertEqual(self.flame_after(lambda: self.driver.get(self.url + address)), shown)

        # A plain flame's address keeps its word: no note.
        self.driver.execute_script("document.getElementById('text').value = ''")
        self.press_flame()
        self.assertEqual(self.address_note(), "")

        # A new page holds no text: the address alone gives the plain flame.
        self.open(address)
        self.assertEqual(self.wait(lambda: self.value("body"), "the plain flame"),
                         command_line(seed, arguments))
        self.assertEqual(self.value("text"), "")
        self.assertEqual(self.address_note(), "")

    def address_note(self):
        """The note beside a reply on what its address brings back; empty when hidden."""
        return self.driver.find_element(By.ID, "address-note").text

    def test_back_and_forward_show_the_earlier_flames(self):
        text = "A text answered by the second flame,\nwhich Back brings into the text area again.\n"
        steps = [  # (what the visitor changes, vexomat-flame arguments, text answered)
            (lambda: None, [], None),
            (lambda: (self.driver.find_element(By.ID, "k12").click(), self.driver.execute_script(
                "document.getElementById('text').value = arguments[0]", text)), ["--style", "k12"], text),
            (lambda: (self.driver.find_element(By.ID, "caps").click(), self.driver.execute_script(
                "document.getElementById('text').value = ''")), ["--style", "k12", "--caps"], None),
        ]
        self.open()
        shown = []
        for change, arguments, reply in steps:
            change()
            flame = self.press_flame()
            shown.append((self.hash(), flame, reply or ""))
            self.assertEqual(flame, command_line(int(self.address_fields()["seed"][0]), arguments, reply))

        for move, index in ((self.driver.back, 1), (self.driver.back, 0), (self.driver.forward, 1)):
            with self.subTest(move=move.__name__, to=index):
                before = self.value("body")
                move()
                self.wait(lambda: self.value("body") != before, "the flame of the entry moved to")
                self.assertEqual((self.hash(), self.value("body"), self.value("text")), shown[index])
                self.assertTrue(self.in_view("body"))

        # Back past the first flame stays on the page, with no flame.
        self.driver.back()
        self.driver.back()
        self.wait(lambda: self.value("body") == "", "the body to be empty before the first flame")
        self.assertEqual(self.driver.current_url, self.url)

    def drop(self, where, items):
        spot = self.driver.execute_script(
            "const e = document.querySelector(arguments[0]); e.scrollIntoView();"
            "const r = e.getBoundingClientRect(); return [r.x + 5, r.y + 5];", where)
        point = {"x": spot[0], "y": spot[1], "data": {
            "items": [{"mimeType": kind, "data": data} for kind, data in items],
            "dragOperationsMask": 1}}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.driver.execute_cdp_cmd("Input.dispatchDragEvent", {"type": kind, **point})

    def test_a_text_dropped_is_answered(self):
        text = "Dropped from another program,\nthis text is quoted in the reply.\n"
        self.open()
        for where in ("h1", "#text"):
            with self.subTest(where=where):
                self.driver.execute_script("document.getElementById('text').value = ''")
                shown = self.flame_after(lambda: self.drop(where, [("text/plain", text)]))
                self.assertEqual(self.value("text"), text)
                seed = int(self.address_fields()["seed"][0])
                self.assertEqual(shown, command_line(seed, [], reply=text))

        # A link alone is not a text to answer; nor is a drop on a name field,
        # which takes the text. The engine is loaded by now, so a flame would be
        # in the body as soon as the drop's event has been handled.
        self.driver.execute_script(
            "document.getElementById('text').value = ''; document.getElementById('body').value = ''")
        link = "https://example.invalid/page"
        self.drop("h1", [("text/uri-list", link), ("text/plain", link)])
        self.drop("#target", [("text/plain", " Jr.")])
        self.assertEqual((self.value("body"), self.value("text")), ("", ""))
        self.assertIn("Jr.", self.value("target"))

    def test_copy_and_paste_go_through_the_clipboard(self):
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        clipboard = ("const done = arguments[arguments.length - 1];"
                     "(arguments.length > 1 ? navigator.clipboard.writeText(arguments[0])"
                     " : navigator.clipboard.readText()).then(done, (e) => done('failed: ' + e));")
        self.open("#seed=12&style=k12")
        shown = self.wait(lambda: self.value("body"), "a flame")
        self.driver.find_element(By.ID, "copy").click()
        self.wait(lambda: self.note() == "Copied.", "the page to say it copied")
        self.assertEqual(self.driver.execute_async_script(clipboard), shown)

        # Pasting into the text to answer answers it at once.
        text = "Pasted from a mail,\nlong enough to be quoted in the reply.\n"
        self.driver.execute_async_script(clipboard, text)
        answered = self.flame_after(
            lambda: self.driver.find_element(By.ID, "text").send_keys(Keys.CONTROL, "v"))
        self.assertEqual(self.value("text"), text)
        seed = int(self.address_fields()["seed"][0])
        self.assertEqual(answered, command_line(seed, ["--style", "k12"], reply=text))

    def test_an_address_that_names_no_flame_says_so(self):
        cases = [
            ("seed=abc", "seed"), ("seed=4294967296", "seed"), ("seed=-1", "seed"),
            ("seed=1&style=loud", "style"), ("seed=1&titles=7", "titles"),
            ("seed=1&putz=yes", "putz"), ("seed=1&from=two%0Alines", "from"),
            ("seed=1&target=CR%0D", "target"), ("seed=1&target=%00", "target"),
        ]
        for address, word in cases:
            with self.subTest(address=address):
                self.open("#" + address)
                self.wait(lambda: self.note(), "the page to say what is wrong")
                self.assertIn(word, self.note())
                self.assertEqual(self.value("body"), "")

    def test_a_fragment_follows_the_command_lines_rules(self):
        no_seed = ('This address has options but no seed, so it names no flame: '
                   'press "Flame that asshole" for one with them.')
        cases = [  # (fragment, vexomat-flame arguments after --seed, or the note shown)
            ("seed=1&seed=2", ["1", "--seed", "2"]),
            ("seed=5&style=k12&style=cold-fusion&titles=1&titles=3",
             ["5", "--style", "k12", "--style", "cold-fusion", "--titles", "1", "--titles", "3"]),
            ("seed=6&from=Ann&target=Bob&from=Cy&target=Di", ["6", "--from", "Cy", "--target", "Di"]),
            ("seed=7&caps=1&caps=0&putz=0&putz=1", ["7", "--putz"]),
            ("seed=00000000001", ["00000000001"]),
            ("seed=000", ["000"]),
            ("seed=0000000000004294967295&titles=006", ["0000000000004294967295", "--titles", "006"]),
            ("seed=" + "0" * 100000 + "9", ["0" * 100000 + "9"]),
            ("seed=04294967296", "The address's seed is not a whole number from 0 to 4294967295."),
            # Every value counts, as every --seed does.
            ("seed=abc&seed=5", "The address's seed is not a whole number from 0 to 4294967295."),
            ("seed=3&titles=007", "The address's titles is not a number from 0 to 6."),
            ("style=k12&titles=2", no_seed),
            ("from=Al", no_seed),
            ("style=loud", "The address's style is not educated, k12 or cold-fusion."),
        ]
        self.open()
        for address, shows in cases:
            with self.subTest(address=address[:40]):
                self.driver.execute_script(
                    "document.getElementById('body').value = ''; document.getElementById('note').textContent = '';"
                    "location.hash = arguments[0]", address)
                if isinstance(shows, list):
                    flame = self.wait(lambda: self.value("body"), "the flame the address names")
                    self.assertEqual(flame, command_line(shows[0], shows[1:]))
                    self.assertEqual(self.note(), "")
                else:
                    self.wait(lambda: self.note(), "the page to say what is wrong")
                    self.assertEqual((self.note(), self.value("body")), (shows, ""))
        # Without a seed the options are still taken, ready for the button.
        self.open("#style=k12&titles=2")
        self.assertEqual((self.driver.find_element(By.ID, "k12").is_selected(), self.value("titles")),
                         (True, "2"))
        # A flame shown before goes with it: the address names none.
        self.open("#seed=5")
        self.wait(lambda: self.value("body"), "the flame of seed 5")
        self.driver.execute_script("location.hash = arguments[0]", "#style=k12")
        self.wait(lambda: self.note(), "the page to say the seed is missing")
        self.assertEqual((self.note(), self.value("body")), (no_seed, ""))

    def test_a_book_by_name_gives_the_command_lines_flames(self):
        cases = [  # (seed, address fields, vexomat-flame arguments)
            (3, [("book", "office")], ["--book", "office"]),
            (4294967295, [("book", "office"), ("style", "k12"), ("titles", "2"), ("caps", "1"), ("putz", "1")],
             ["--book", "office", "--style", "k12", "--titles", "2", "--caps", "--putz"]),
            (77, [("book", "office"), ("style", "cold-fusion"), ("disbelief", "1"), ("target", "Zoë")],
             ["--book", "office", "--style", "cold-fusion", "--disbelief", "--target", "Zoë"]),
            (12, [("book", "classic")], ["--book", "classic"]),
        ]
        for seed, fields, arguments in cases:
            with self.subTest(seed=seed, fields=fields):
                self.open(fragment(seed, fields))
                shown = self.wait(lambda: self.value("body"), "the flame the address names")
                self.assertEqual(shown, command_line(seed, arguments))
                self.assertEqual(self.value("book"), dict(fields)["book"])

        # Chosen in the page, the book is in the address, for a reply too.
        self.open()
        self.assertEqual(self.driver.execute_script(
            "return [...document.getElementById('book').options].map((o) => [o.value, o.text])"),
            [["classic", "Classic"], ["office", "Office"]])
        Select(self.driver.find_element(By.ID, "book")).select_by_visible_text("Office")
        for reply in (None, "A text answered from the Office book,\nquoted block by block.\n"):
            with self.subTest(reply=reply):
                self.driver.execute_script("document.getElementById('text').value = arguments[0]", reply or "")
                shown = self.press_flame()
                fields = self.address_fields()
                self.assertEqual(fields["book"], ["office"])
                self.assertEqual(shown, command_line(int(fields["seed"][0]), ["--book", "office"], reply))

        self.open("#seed=1&book=mine")
        self.wait(lambda: self.note(), "the page to say what is wrong")
        self.assertEqual((self.note(), self.value("body")), ("The address's book is not classic or office.", ""))

    def load_book(self, path):
        """Loads a book file through the page's file chooser, as a visitor picks one."""
        self.driver.execute_script("document.getElementById('note').textContent = ''")
        document = self.driver.execute_cdp_cmd("DOM.getDocument", {})
        node = self.driver.execute_cdp_cmd("DOM.querySelector", {
            "nodeId": document["root"]["nodeId"], "selector": "#book-file"})
        self.driver.execute_cdp_cmd("DOM.setFileInputFiles", {"files": [str(path)], "nodeId": node["nodeId"]})
        return self.wait(lambda: self.note(), "the page to say what became of the book")

    def test_a_book_file_loaded_gives_the_command_lines_flames(self):
        book = pathlib.Path(self.books, "mine.toml")
        book.write_bytes(SMALL_BOOK.encode())
        self.open("#seed=8")
        self.wait(lambda: self.value("body"), "a flame")
        self.assertEqual(self.load_book(book), "The book mine.toml is loaded, with warnings.")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#book option:checked").text,
                         "Small <b>ook</b> (mine.toml)")
        shown_with_book = []
        # The Greek in capitals too, as the command line writes them.
        for style, caps, reply in (("educated", True, None), ("k12", False, None),
                                   ("cold-fusion", False, "Quoted, and answered\nfrom my own book.\n")):
            with self.subTest(style=style, caps=caps, reply=reply):
                self.driver.find_element(By.ID, style).click()
                if self.driver.find_element(By.ID, "caps").is_selected() != caps:
                    self.driver.find_element(By.ID, "caps").click()
                self.driver.execute_script("document.getElementById('text').value = arguments[0]", reply or "")
                shown = self.press_flame()
                fields = self.address_fields()
                self.assertNotIn("book", fields)
                self.assertEqual(self.driver.find_element(By.ID, "book-note").is_displayed(), True)
                self.assertEqual(shown, command_line(int(fields["seed"][0]), ["--book", str(book), "--style", style]
                                                     + ["--caps"] * caps, reply))
                shown_with_book.append((self.hash(), shown))
        # Back to the flame before the book: the Classic one, with no note.
        self.driver.execute_script("history.go(-3)")
        self.wait(lambda: self.hash() == "#seed=8", "the flame before the book")
        self.wait(lambda: self.value("book") == "classic", "the Classic book chosen again")
        self.assertEqual(self.value("body"), command_line(8, []))
        self.assertFalse(self.driver.find_element(By.ID, "book-note").is_displayed())
        # And Forward to the first flame from the file: its entry still has the book.
        before = self.value("body")
        self.driver.forward()
        self.wait(lambda: self.value("body") != before, "the flame from the file again")
        self.assertEqual((self.hash(), self.value("body")), shown_with_book[0])
        self.assertEqual(self.value("book"), "file")

    def test_a_bad_book_file_shows_its_problems(self):
        cases = [  # (file bytes, what the page says)
            (b"[book\n", "errors"),
            (SMALL_BOOK.replace("Γεια %T", "Hi %X").encode(), "errors"),
            (SMALL_BOOK.replace('[k12]\nintros = ["a"]', '[k12]\nintros = []').encode(), "errors"),
            (SMALL_BOOK.encode().replace("ηλίθιε".encode(), b"\xff\xfe"), "errors"),
            (SMALL_BOOK.replace('title = ', 'title = 1 #').encode(), "errors"),
            (SMALL_BOOK.replace("[cold-fusion]", "[cold-fusion]\nend = 1").encode(), "warnings"),
            (SMALL_BOOK.replace('"b "', '"b"').encode(), "warnings"),
        ]
        self.open()
        for bytes_, result in cases:
            with self.subTest(book=bytes_[:60]):
                book = pathlib.Path(self.books, "bad.toml")
                book.write_bytes(bytes_)
                said = self.load_book(book)
                checked = subprocess.run([FLAME, "--check-book", book.name], cwd=self.books,
                                         capture_output=True, text=True)
                self.assertNotEqual(checked.stderr, "")
                self.assertEqual(self.driver.find_element(By.ID, "book-problems").text + "\n", checked.stderr)
                if result == "errors":
                    self.assertEqual((said, checked.returncode, self.value("book")),
                                     ("The book bad.toml has errors and was not loaded.", 2, "classic"))
                else:
                    self.assertEqual((said, checked.returncode, self.value("book")),
                                     ("The book bad.toml is loaded, with warnings.", 0, "file"))
                    Select(self.driver.find_element(By.ID, "book")).select_by_value("classic")

        # A file past a book's bound is refused.
        book = pathlib.Path(self.books, "huge.toml")
        book.write_bytes(b"#" * (2 << 20))
        self.assertEqual(self.load_book(book), "The book huge.toml has errors and was not loaded.")
        self.assertIn("at most 1048576", self.driver.find_element(By.ID, "book-problems").text)

    def test_send_hands_the_flame_to_a_mail_link_or_offers_copy(self):
        self.open("#seed=5")
        shown = self.wait(lambda: self.value("body"), "a flame")
        self.assertEqual(self.mail_link(), ("Re: Your mail", shown.replace("\n", "\r\n")))
        # What the visitor writes into the body goes with it.
        self.driver.find_element(By.ID, "body").send_keys(Keys.CONTROL, Keys.END, Keys.NULL, "\nP.S. & so on")
        edited = ("Re: Your mail", (shown + "\nP.S. & so on").replace("\n", "\r\n"))
        self.wait(lambda: self.mail_link() == edited, "the link to carry the edited body")

        # A reply quoting a long text makes a flame no mail link can carry.
        self.driver.execute_script("document.getElementById('text').value = arguments[0]",
                                   "A paragraph that goes on and on. " * 200)
        self.assertGreater(len(self.press_flame()), 2000)
        self.driver.find_element(By.ID, "send").click()
        self.wait(lambda: "Copy" in self.note(), "the page to offer Copy")
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "copy")
        self.assertTrue(self.driver.current_url.startswith(self.url))

    def mail_link(self):
        """The subject and body that the Send link hands to a mail program."""
        link = urllib.parse.urlsplit(self.driver.find_element(By.ID, "send").get_attribute("href"))
        self.assertEqual((link.scheme, link.path), ("mailto", ""))
        fields = urllib.parse.parse_qs(link.query, keep_blank_values=True)
        return fields["subject"][0], fields["body"][0]

    def test_no_request_leaves_the_file(self):
        # Opened from disk, and from a static web server (on loopback).
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *arguments):
                pass

        handler = functools.partial(Quiet, directory=os.path.dirname(os.path.abspath(PAGE)))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        served = f"http://127.0.0.1:{server.server_address[1]}/{os.path.basename(PAGE)}"
        try:
            for url in (self.url, served):
                with self.subTest(url=url):
                    self.assertEqual(self.requests_of(url), {url})
        finally:
            server.shutdown()
            server.server_close()

    def requests_of(self, url):
        """The pages a visit asked for: open, compose, answer a text, copy."""
        self.driver.get("about:blank")
        self.driver.get_log("performance")
        self.driver.get_log("browser")
        self.driver.get(url + "#seed=3&style=k12")
        self.wait(lambda: self.value("body"), "a flame")
        self.driver.execute_script("document.getElementById('text').value = 'Some text to answer here.'")
        self.press_flame()
        self.driver.find_element(By.ID, "copy").click()
        self.wait(lambda: self.note(), "the copy to be done")
        requested = set()
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requested.add(urllib.parse.urldefrag(message["params"]["request"]["url"]).url)
        # Nor did the page's own policy have to stop anything.
        self.assertEqual([entry["message"] for entry in self.driver.get_log("browser")
                          if entry["level"] == "SEVERE"], [])
        return {url for url in requested if not url.startswith(("data:", "blob:", "about:"))}

    def test_the_file_is_within_its_size(self):
        self.assertLessEqual(os.path.getsize(PAGE), LARGEST_PAGE)

    def test_axe_finds_no_violation_in_light_or_dark(self):
        checker = pathlib.Path(AXE).read_text()
        for scheme, background in (("light", "rgb(255, 255, 255)"), ("dark", "rgb(18, 20, 23)")):
            with self.subTest(scheme=scheme):
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                self.open("#seed=11&putz=1")
                self.wait(lambda: self.value("body"), "a flame")
                self.driver.execute_script("document.getElementById('note').textContent = 'Copied.'")
                self.assertEqual(self.driver.execute_script(
                    "return getComputedStyle(document.body).backgroundColor"), background)
                self.driver.execute_script(checker)
                result = self.driver.execute_async_script(
                    "const done = arguments[arguments.length - 1];"
                    "axe.run(document, {resultTypes: ['violations']})"
                    ".then((r) => done(r.violations.map((v) => [v.id, v.help, v.nodes.length])),"
                    " (e) => done(String(e)));")
                self.assertEqual(result, [])

    def test_tab_reaches_every_control_in_order_and_enter_composes(self):
        # A tab of its own: its history counts the flames, and a tab keeps at most 50.
        first = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        self.addCleanup(self.driver.switch_to.window, first)
        self.addCleanup(self.driver.close)
        self.open()
        reached = []
        for _ in TAB_ORDER:
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            focused = self.driver.switch_to.active_element
            reached.append(focused.get_attribute("id"))
            self.assertNotEqual(focused.value_of_css_property("outline-style"), "none",
                                f"{reached[-1]} shows its focus")
        self.assertEqual(reached, TAB_ORDER)

        # Arrows move through the styles; Enter on the button or in a name field,
        # and Ctrl+Enter or Cmd+Enter in any text field, compose once with what was
        # chosen. In the text to answer, Enter alone is a new line.
        self.driver.find_element(By.ID, "educated").send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "k12")
        self.assertTrue(self.driver.find_element(By.ID, "k12").is_selected())
        text = "Typed into the text to answer,"
        presses = [("flame", [Keys.ENTER], None), ("from", [Keys.ENTER], None),
                   ("from", [Keys.CONTROL, Keys.ENTER], None), ("target", [Keys.COMMAND, Keys.ENTER], None),
                   ("text", [text, Keys.ENTER, "and composed by Ctrl+Enter.", Keys.CONTROL, Keys.ENTER],
                    text + "\nand composed by Ctrl+Enter."),
                   ("text", [Keys.COMMAND, Keys.ENTER], text + "\nand composed by Ctrl+Enter.")]
        history = "return history.length"
        for control, keys, reply in presses:
            with self.subTest(control=control, keys=keys):
                entries = self.driver.execute_script(history)
                shown = self.flame_after(lambda: self.driver.find_element(By.ID, control).send_keys(*keys))
                self.assertEqual(self.value("text"), reply or "")
                seed = int(self.address_fields()["seed"][0])
                self.assertEqual(shown, command_line(seed, ["--style", "k12"], reply))
                self.assertEqual(self.driver.execute_script(history), entries + 1)

    def in_view(self, element_id):
        """Whether the element is wholly inside the viewport."""
        return self.driver.execute_script(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;",
            element_id)

    def test_after_a_press_the_flame_is_in_view_with_the_focus(self):
        # A phone's touch screen would raise its keyboard over the body, so the
        # focus goes to Copy there.
        screens = [("wide", 1280, 800, False, "body"), ("phone", 360, 740, True, "copy")]
        for (screen, width, height, touch, focused), scheme in itertools.product(screens, ("light", "dark")):
            with self.subTest(screen=screen, scheme=scheme):
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": touch})
                self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch})
                self.open()
                self.assertEqual(self.driver.execute_script("return scrollY"), 0)
                self.assertTrue(self.in_view("about"), "the line that says what the page does")
                self.assertTrue(self.in_view("flame"), "the button in the first view")
                self.driver.execute_script("document.getElementById('text').value = arguments[0]",
                                           "A long text to answer.\n\n" * 40)
                for _ in range(2):
                    self.press_flame()
                    self.assertTrue(self.in_view("body"))
                    self.assertTrue(self.in_view("copy"))
                    self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), focused)
                    # The flame is shown from its start.
                    self.assertEqual(self.driver.execute_script(
                        "const b = document.getElementById('body');"
                        "return [b.scrollTop, b.selectionStart, b.selectionEnd]"), [0, 0, 0])
                    self.driver.execute_script("scrollTo(0, 0); document.getElementById('from').focus()")

    def test_a_phone_width_needs_no_horizontal_scrolling(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        long_name = "Wolfeschlegelsteinhausenbergerdorff" * 3
        self.open(fragment(8, [("titles", "6"), ("target", long_name)]))
        self.wait(lambda: self.value("body"), "a flame")
        widths = self.driver.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        self.assertEqual(widths[1], 360)
        self.assertLessEqual(widths[0], widths[1])


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    PAGE, FLAME, AXE = sys.argv[1:4]
    FLAME = os.path.abspath(FLAME)
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
