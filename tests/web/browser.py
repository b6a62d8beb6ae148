#!/usr/bin/python3
"""Headless chromium for the on-line form tests, driven one command per line.

Each line on standard input is a JSON array [command, args...]; each answer
is one JSON line on standard output: {"ok": true, "value": ...} or
{"ok": false, "error": "..."}. One browser session lives as long as the
process.

  ["get", url]                  load a page
  ["type", id, text]            clear the element and type the text into it
  ["select", id, value]         choose the option of that value
  ["click", id]                 click the element; waits for the page it loads
  ["text", id]                  the element's visible text
  ["value", id]                 the element's value
  ["ids", css]                  the ids of the elements matching a selector
  ["source"]                    the page's HTML as the browser holds it
  ["alerts"]                    whether an alert is open (a script ran)
"""
import json
import sys

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait


def make_driver():
    options = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-first-run", "--disable-extensions", "--lang=en-US"):
        options.add_argument(a)
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    return driver


def run(driver, cmd, args):
    if cmd == "get":
        driver.get(args[0])
        return None
    if cmd == "type":
        e = driver.find_element(By.ID, args[0])
        e.clear()
        e.send_keys(args[1])
        return None
    if cmd == "select":
        Select(driver.find_element(By.ID, args[0])).select_by_value(args[1])
        return None
    if cmd == "click":
        old = driver.find_element(By.TAG_NAME, "html")
        driver.find_element(By.ID, args[0]).click()
        WebDriverWait(driver, 30).until(lambda d: _stale(old))
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return document.readyState") == "complete")
        return None
    if cmd == "text":
        return driver.find_element(By.ID, args[0]).text
    if cmd == "value":
        return driver.find_element(By.ID, args[0]).get_attribute("value")
    if cmd == "ids":
        return [e.get_attribute("id") for e in driver.find_elements(By.CSS_SELECTOR, args[0])]
    if cmd == "source":
        return driver.page_source
    if cmd == "alerts":
        try:
            driver.switch_to.alert.dismiss()
            return True
        except NoAlertPresentException:
            return False
    raise ValueError("unknown command " + cmd)


def _stale(element):
    try:
        element.is_enabled()
        return False
    except WebDriverException:
        return True


def main():
    driver = make_driver()
    try:
        print(json.dumps({"ok": True, "value": "ready"}), flush=True)
        for line in sys.stdin:
            if not line.strip():
                continue
            try:
                cmd, *args = json.loads(line)
                answer = {"ok": True, "value": run(driver, cmd, args)}
            except Exception as e:  # the test reads the error; the session goes on
                answer = {"ok": False, "error": f"{type(e).__name__}: {e}"}
            print(json.dumps(answer), flush=True)
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
