"""The panel of kvtool serve in a real browser (Debian's Chromium, headless, driven by Selenium)
against the simulated camera: discover, set Exposure, see a refusal in words, start, trigger and
stop, the status, a frame corrected with its preview, a recording exported with its progress.
Screenshots go to build/artifacts/."""

from __future__ import annotations

import shutil
from collections.abc import Iterator
from pathlib import Path
from typing import Any

import pytest
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select
from selenium.webdriver.support.ui import WebDriverWait

from serving import REPOSITORY, Server, served  # noqa: F401  the fixture

ARTIFACTS = REPOSITORY / "build" / "artifacts"
FRAMES = 40  # of the recording exported


@pytest.fixture
def browser() -> Iterator[webdriver.Chrome]:
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1200,1800", "--force-device-scale-factor=1"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    yield driver
    driver.quit()


def wait(browser: Any, timeout: float) -> WebDriverWait:
    """A wait that looks again when the page has just drawn the element anew (the parameter table
    is redrawn after every change, which can happen between finding an element and reading it)."""
    return WebDriverWait(browser, timeout, ignored_exceptions=(StaleElementReferenceException,))


def text_of(browser: Any, element_id: str, wanted: str, timeout: float = 60) -> str:
    """Waits until the element's text holds `wanted`, and returns it."""

    def holding(b: Any) -> str | bool:
        text = b.find_element(By.ID, element_id).text
        return text if wanted in text else False

    try:
        return str(wait(browser, timeout).until(holding))
    except Exception:
        shot(browser, browser.kit, "failed")
        raise AssertionError(f"#{element_id} says {browser.find_element(By.ID, element_id).text!r}, not {wanted!r}")


def shot(browser: Any, kit: Any, name: str) -> None:
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    browser.execute_script("document.body.style.zoom = '1'")
    height = browser.execute_script("return document.body.scrollHeight")
    browser.set_window_size(1200, max(900, height + 100))
    browser.save_screenshot(str(ARTIFACTS / f"serve-{kit.name}-{name}.png"))


def view(browser: Any, name: str) -> None:
    """Opens one of the panel's views with the keyboard, as a user without a mouse does."""
    browser.find_element(By.ID, "tab-" + name).send_keys(Keys.ENTER)
    wait(browser, 10).until(lambda b: b.find_element(By.ID, "view-" + name).is_displayed())


def set_parameter(browser: Any, name: str, value: str) -> None:
    def typed(b: Any) -> bool:
        field = b.find_element(By.ID, "parameter-" + name)
        field.clear()
        field.send_keys(value, Keys.ENTER)  # the keyboard alone sets a value
        return True

    wait(browser, 30).until(typed)


def test_the_panel(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    (served.files / "frame.raw").write_bytes(bytes(i % 251 for i in range(64 * 16)))
    (served.files / "recording.raw").write_bytes(bytes(range(64)) * 16 * FRAMES)
    browser.kit = kit
    browser.get(f"http://127.0.0.1:{served.port}/?token={served.token}")
    # The token left the address bar for the tab's storage.
    wait(browser, 30).until(lambda b: "token" not in b.current_url)

    buttons = wait(browser, 60).until(lambda b: b.find_elements(By.CSS_SELECTOR, "#camera-list button"))
    assert [b.text.split(":")[0] for b in buttons] == ["Camera 0", "Camera 1"]
    buttons[1].send_keys(Keys.ENTER)  # every control is reached and worked with the keyboard
    wait(browser, 60).until(lambda b: b.find_elements(By.ID, "parameter-Exposure"))
    text_of(browser, "status", "status bit ")

    set_parameter(browser, "Exposure", "1500")
    text_of(browser, "parameter-Exposure-result", "Exposure set to 1500.")
    assert served.request("GET", "/api/cameras/1/parameters")[1]["Exposure"]["value"] == 1500
    set_parameter(browser, "Exposure", "999999")
    refusal = text_of(browser, "parameter-Exposure-result", "Refused")
    assert "Exposure=999999 refused: the value must lie in 1.." in refusal
    wait(browser, 30).until(
        lambda b: b.find_element(By.ID, "parameter-Exposure").get_attribute("value") == "1500")
    shot(browser, kit, "parameters")

    trace_before = len(served.serial_trace())
    for command in ("start", "trigger", "stop"):
        browser.find_element(By.CSS_SELECTOR, f"[data-command='{command}']").send_keys(Keys.ENTER)
        text_of(browser, "command-result", f"{command} sent.")
    assert served.serial_trace()[trace_before:].count(": write register ") >= 3

    view(browser, "info")
    text_of(browser, "info-table", "Camera number 100001")

    view(browser, "selftest")
    browser.find_element(By.ID, "selftest").send_keys(Keys.ENTER)
    checks = text_of(browser, "selftest-table", "PASS signature")
    assert "FAIL" not in checks and "PASS readback" in checks

    view(browser, "correction")
    # No view of a frame before a frame was corrected.
    assert not browser.find_element(By.ID, "frames").is_displayed()
    Select(browser.find_element(By.ID, "raw-file")).select_by_value("frame.raw")
    browser.find_element(By.ID, "correction-window").send_keys("0,0,64,16")
    browser.find_element(By.ID, "correction-output").clear()
    browser.find_element(By.ID, "correction-output").send_keys("frame.png")
    browser.find_element(By.CSS_SELECTOR, "#correction-form button[type=submit]").click()
    # The camera has no calibration file: the panel says so, in the words of kvtool correct.
    text_of(browser, "correction-result", "Written: ")
    assert "no calibration file" in browser.find_element(By.ID, "correction-result").text
    # Both views drawn, with the histogram of every grey level of the frame.
    wait(browser, 30).until(
        lambda b: b.find_element(By.ID, "raw-histogram").get_attribute("data-levels") == "251" and
        b.find_element(By.ID, "corrected-histogram").get_attribute("data-levels") == "251")
    assert (served.files / "frame.png").exists()
    shot(browser, kit, "correction")

    view(browser, "export")
    Select(browser.find_element(By.ID, "export-input")).select_by_value("recording.raw")
    browser.find_element(By.ID, "export-window").send_keys("0,0,64,16")
    browser.find_element(By.CSS_SELECTOR, "#export-form button[type=submit]").click()
    done = text_of(browser, "export-result", "Exported ")
    assert done.startswith(f"Exported {FRAMES} frames into ")
    assert browser.find_element(By.ID, "export-progress").get_attribute("value") == "1"
    assert (served.files / "recording.tif").exists()
    shot(browser, kit, "export")

    # 200 % zoom of a 1200-pixel window: 600 CSS pixels wide, drawn twice as large. Nothing may
    # need sideways scrolling.
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 600, "height": 1200, "deviceScaleFactor": 2, "mobile": False})
    widest = browser.execute_script(
        "let w = null; for (const e of document.querySelectorAll('body *')) {"
        " const r = e.getBoundingClientRect(); if (r.right > 601 && (!w || r.right > w[1])) w = [e.outerHTML.slice(0, 80), r.right]; }"
        " return w;")
    assert browser.execute_script("return document.documentElement.scrollWidth") <= 600, widest
    browser.save_screenshot(str(ARTIFACTS / f"serve-{kit.name}-zoom-200.png"))
    browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    browser.find_element(By.ID, "shutdown").click()
    assert served.process.wait(timeout=120) == 0
    assert sorted(p.name for p in served.folders.config.iterdir()) == ["0000100001.xml"]


def test_no_camera_found(kit: Any, folders: Any, browser: Any) -> None:
    """A serial folder without a library: the panel says no camera was found, and why, in the
    doctor's words."""
    (folders.serial / kit.simulated).unlink()
    server = Server(kit, folders)
    browser.kit = kit
    browser.get(f"http://127.0.0.1:{server.port}/?token={server.token}")
    report = text_of(browser, "doctor-report", "It holds no Camera Link serial library.")
    assert report.startswith(f"Serial folder {kit.path(folders.serial)} (the --dir option).")
    assert browser.find_element(By.ID, "no-camera").is_displayed()
    assert browser.find_elements(By.CSS_SELECTOR, "#camera-list button") == []
    shot(browser, kit, "no-camera")
    assert server.stop() == 0
