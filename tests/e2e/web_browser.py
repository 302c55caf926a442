#!/usr/bin/python3
"""The web page in a real browser: Debian's headless Chromium, driven by
Selenium, against korvel monitoring a line in real time.

    web_browser.py URL WORKDIR [--history] [--modem PID] [--screenshot FILE]

The page loads with no error in the console, a call shows without a
reload within a second of its line in the call log, a caller's name made
of markup and escape sequences is shown as text, the history's search
finds the call, and blocking from the page puts the number on the block
list. With --modem, PID is tests/e2e/pty_modem.py's, which is sent
SIGUSR1 for each call: once the page shows monitoring, and once the number
is on the block list and the picture, if one is asked for, is taken (that
call is to be blocked). Exits 1 with what failed."""

import os
import signal
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

URL, WORK = sys.argv[1], sys.argv[2]
HISTORY = "--history" in sys.argv
MODEM = int(sys.argv[sys.argv.index("--modem") + 1]) if "--modem" in sys.argv else None
SHOT = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
NAME = "<script>window.pwned=1</script>[31m"  # as the page shows it: the ESC itself is taken out


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def wait(what, test, seconds):
    end = time.monotonic() + seconds
    while True:
        try:
            got = test()
            if got:
                return got
        except WebDriverException:
            pass
        if time.monotonic() > end:
            fail(what)
        time.sleep(0.05)


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--window-size=1280,1000"):
        options.add_argument(arg)
    # As root Chromium runs only without its sandbox.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def ring():
    if MODEM:
        os.kill(MODEM, signal.SIGUSR1)


def row_of(driver, number):
    for row in driver.find_elements(By.CSS_SELECTOR, "#call-rows tr"):
        cells = row.find_elements(By.TAG_NAME, "td")
        if len(cells) > 2 and cells[1].text == number:
            return row
    return None


def logged(number):
    try:
        with open(os.path.join(WORK, "TOLVERN.LOG"), encoding="latin-1") as log:
            return number in log.read()
    except OSError:
        return False


def main():
    with tempfile.TemporaryDirectory() as profile:
        driver = browser(profile)
        try:
            driver.get(URL)
            wait("the page never heard the line (the event stream)",
                 lambda: driver.find_element(By.ID, "live").text == "live", 15)
            wait("the page does not show monitoring", lambda: driver.find_element(By.ID, "monitoring").text == "yes", 30)
            loads = driver.execute_script("return performance.getEntriesByType('navigation').length")
            ring()

            # The call: its row comes by the event stream, with no reload.
            wait("the call was never logged", lambda: logged("5550111"), 40)
            at = time.monotonic()
            wait("the call did not show within a second of its log line", lambda: row_of(driver, "5550111"), 1.0)
            print("the call showed %.3f s after its log line" % (time.monotonic() - at))
            if driver.execute_script("return performance.getEntriesByType('navigation').length") != loads:
                fail("the page was loaded again")

            # The caller's name is text, never markup.
            name = wait("the last caller's name is not shown",
                        lambda: driver.find_element(By.ID, "caller-name").text, 5)
            if name != NAME:
                fail("the caller's name shows as %r, not %r" % (name, NAME))
            if driver.execute_script("return window.pwned === 1"):
                fail("the caller's name ran as a script")
            if len(driver.find_elements(By.TAG_NAME, "script")) != 1:
                fail("the page holds a script element it did not come with")
            cells = row_of(driver, "5550111").find_elements(By.TAG_NAME, "td")
            if cells[2].text != NAME:
                fail("the call's row shows the name as %r" % cells[2].text)

            if HISTORY:
                # The history has the call, and its search finds it by number and name.
                wait("the history never held the call",
                     lambda: row_of(driver, "5550111") and "fresh" not in row_of(driver, "5550111").get_attribute("class"), 10)
                for search in ("0111", "pwned"):
                    box = driver.find_element(By.ID, "q")
                    box.clear()
                    box.send_keys(search)
                    driver.find_element(By.CSS_SELECTOR, "#search button[type=submit]").click()
                    wait("the search for %s did not find the call alone" % search,
                         lambda: row_of(driver, "5550111") and len(driver.find_elements(By.CSS_SELECTOR, "#call-rows tr")) == 1, 10)
                driver.find_element(By.ID, "clear").click()

            # Blocked with one click from the call's row.
            # The rows are drawn anew as the line's news comes: a row found
            # may be gone by the click, and is then found again.
            def block():
                row_of(driver, "5550111").find_element(By.XPATH, ".//button[text()='Block']").click()
                return True
            wait("the call's row could not be blocked", block, 10)
            wait("blocking said nothing", lambda: "block list" in driver.find_element(By.ID, "lists-said").text, 10)
            with open(os.path.join(WORK, "blocked.txt"), encoding="utf-8") as listed:
                if "5550111" not in listed.read():
                    fail("the number is not on the block list")
            wait("the lists do not show the entry",
                 lambda: "5550111" in driver.find_element(By.ID, "list-boxes").text, 10)

            wait("the week is not shown", lambda: driver.find_elements(By.CSS_SELECTOR, "#week-days .day"), 30)
            if SHOT:
                driver.execute_script("window.scrollTo(0, 0)")
                driver.save_screenshot(SHOT)
            # The number calls again, to be blocked (after the picture,
            # which shows the line at rest).
            ring()

            errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
            # Without the history /api/calls says so (503): the one error there may be.
            if not HISTORY:
                errors = [e for e in errors if "/api/calls" not in e["message"]]
            if errors:
                fail("the browser's console has errors: %s" % errors)

            # A phone's screen: the calls are cards, and nothing is wider than it.
            driver.set_window_size(390, 844)
            wide = driver.execute_script("return document.documentElement.scrollWidth")
            if wide > 400:
                fail("the page is %d pixels wide on a phone" % wide)
        finally:
            driver.quit()
    print("ok")


main()
