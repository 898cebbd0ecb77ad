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


# ---- the panel's defects, one check each ----


def open_panel(browser: Any, kit: Any, served: Server, camera: int | None = 1) -> None:  # noqa: F811
    """The panel with its token, and the camera chosen (by the keyboard) once the list came."""
    browser.kit = kit
    browser.get(f"http://127.0.0.1:{served.port}/?token={served.token}")
    buttons = wait(browser, 60).until(lambda b: b.find_elements(By.CSS_SELECTOR, "#camera-list button"))
    if camera is not None:
        buttons[camera].send_keys(Keys.ENTER)
        wait(browser, 60).until(lambda b: b.find_element(By.ID, "parameter-Exposure").get_attribute("value"))


def screen(browser: Any, width: int, height: int, scale: float = 1) -> None:
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})


def test_panel_parameter_answer_at_its_field(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    """A refusal is shown right under the field and in sight, the field keeps the focus (the table
    is not drawn anew under the user), and read-only values are reached by the keyboard."""
    open_panel(browser, kit, served)
    screen(browser, 1366, 768)
    field = browser.find_element(By.ID, "parameter-Exposure")
    browser.execute_script("arguments[0].dataset.before = 'kept'", field)
    field.clear()
    field.send_keys("999999", Keys.ENTER)
    answer = text_of(browser, "parameter-Exposure-result", "Refused: Exposure=999999 refused")
    assert "must lie in 1.." in answer
    wait(browser, 30).until(lambda b: b.find_element(By.ID, "parameter-Exposure").get_attribute("value") != "999999")
    gap, visible = browser.execute_script(
        "const f = arguments[0].getBoundingClientRect();"
        " const a = document.getElementById('parameter-Exposure-result').getBoundingClientRect();"
        " return [a.top - f.bottom, a.bottom <= innerHeight && a.height > 0];", field)
    assert 0 <= gap < 20 and visible, (gap, visible)
    focused = browser.execute_script("const e = document.activeElement; return [e.id, e.dataset.before || '']")
    assert focused == ["parameter-Exposure", "kept"], focused
    # A value set elsewhere takes the answer away from the field before it.
    browser.find_element(By.ID, "parameter-Gain").send_keys(Keys.ENTER)
    text_of(browser, "parameter-Gain-result", "Gain set to")
    assert not browser.find_element(By.ID, "parameter-Exposure-result").is_displayed()

    read_only = [row.get_attribute("data-name") for row in
                 browser.find_elements(By.CSS_SELECTOR, "#parameter-table tr[data-name]")
                 if row.find_elements(By.CSS_SELECTOR, "input[readonly]")]
    assert read_only == ["OverlapRow", "ModeIndex", "ModeGroup"]
    for name in read_only:
        field = browser.find_element(By.ID, "parameter-" + name)
        assert field.get_attribute("disabled") is None
        browser.find_element(By.ID, "parameter-PixGain").click()
        for _ in range(12):  # Tab moves on from the field before until it reaches this one
            browser.switch_to.active_element.send_keys(Keys.TAB)
            if browser.switch_to.active_element.get_attribute("id") == "parameter-" + name:
                break
        assert browser.switch_to.active_element.get_attribute("id") == "parameter-" + name
        browser.switch_to.active_element.send_keys("7", Keys.ENTER)  # cannot be typed into, nor sent
        assert browser.find_element(By.ID, "parameter-" + name + "-result").text == ""
    shot(browser, kit, "panel-field-answer")


@pytest.mark.parametrize("case", ["request", "job"])
def test_panel_gives_up_waiting_and_says_so(kit: Any, served: Server, browser: Any, case: str) -> None:  # noqa: F811
    """A request without an answer and a job that does not end are given up after their time, with
    the reason in sight, instead of a panel that waits forever."""
    if case == "request":
        open_panel(browser, kit, served, camera=None)
        # Chromium holds the information request back, as a server that never answers would.
        browser.execute_cdp_cmd("Fetch.enable", {"patterns": [{"urlPattern": "*/api/cameras/1/info*"}]})
        browser.execute_script("timing.requestMs = 1500")
        browser.find_elements(By.CSS_SELECTOR, "#camera-list button")[1].send_keys(Keys.ENTER)
        view(browser, "info")
        told = text_of(browser, "info-table", "The information cannot be read", timeout=20)
        assert "no answer within 1.5 s" in told
        browser.execute_cdp_cmd("Fetch.disable", {})
    else:
        open_panel(browser, kit, served)
        browser.execute_script("timing.jobMs = 1")
        view(browser, "selftest")
        browser.find_element(By.ID, "selftest").send_keys(Keys.ENTER)
        told = text_of(browser, "selftest-result", "did not end within", timeout=60)
        assert told.startswith("The selftest did not run: job ")
    assert "refusal" in browser.find_element(By.ID, "info-table" if case == "request" else "selftest-result") \
        .get_attribute("innerHTML" if case == "request" else "class")
    shot(browser, kit, f"panel-gives-up-{case}")


LONG = 20000  # frames of the recording an export is cancelled in


def test_panel_export_runs_once_and_cancels(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    """While an export runs its form cannot be sent again; cancelled, it says so (not as a
    refusal) and names the file that keeps the frames written."""
    (served.files / "long.raw").write_bytes(bytes(range(64)) * 16 * LONG)
    open_panel(browser, kit, served)
    view(browser, "export")
    Select(browser.find_element(By.ID, "export-input")).select_by_value("long.raw")
    Select(browser.find_element(By.ID, "export-format")).select_by_value("png")
    browser.find_element(By.ID, "export-window").send_keys("0,0,64,16")
    output = browser.find_element(By.ID, "export-output")
    output.clear()
    output.send_keys("long", Keys.ENTER)
    wait(browser, 30).until(lambda b: b.find_element(By.ID, "export-cancel").is_enabled())
    assert not browser.find_element(By.ID, "export-submit").is_enabled()
    output.send_keys(Keys.ENTER)  # Enter in a field, and the script's own submission: neither sends
    browser.execute_script("document.getElementById('export-form').requestSubmit()")
    browser.find_element(By.ID, "export-cancel").send_keys(Keys.ENTER)
    told = text_of(browser, "export-result", "Cancelled after ")
    assert f"of {LONG} frames: the " in told and "frames written are kept in " in told
    assert f" kept in {kit.path(served.files / 'long.part')}." in told, told
    assert browser.find_element(By.ID, "export-result").get_attribute("class") == "cancelled"
    assert "Refused" not in told
    exports = [j for j in served.request("GET", "/api/jobs")[1] if j["kind"] == "export"]
    assert len(exports) == 1, exports
    assert (served.files / "long.part").exists() and not (served.files / "long").exists()
    assert browser.find_element(By.ID, "export-submit").is_enabled()
    shot(browser, kit, "panel-export-cancelled")


# The export form's options, each seen in what is written: (fields, the answer, the files made).
EXPORT_CASES = [
    ({"export-output": "some", "export-format": "png", "export-frames": "2:4", "export-window": "0,0,64,16"}, "Exported 3 frames into ",
     lambda files: sorted(p.name for p in (files / "some").iterdir()).__len__() == 3),
    ({"export-output": "cut.raw", "export-frames": "0:1", "export-window": "0,0,8,2", "export-flags": "0"},
     "Exported 2 frames into ", lambda files: (files / "cut.raw").stat().st_size == 2 * 8 * 2),
    ({"export-output": "staged.tif", "export-flags": "offset,bogus"}, "flags is a number or a text listing",
     lambda files: not (files / "staged.tif").exists()),
    ({"export-output": "old.tif", "export-window": "0,0,64,16"}, "Refused: ", lambda files: (files / "old.tif").read_bytes() == b"old"),
    ({"export-output": "old.tif", "export-window": "0,0,64,16", "export-replace": True}, "Exported 5 frames into ",
     lambda files: (files / "old.tif").read_bytes()[:2] in (b"II", b"MM")),
]


def test_panel_export_options(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    (served.files / "five.raw").write_bytes(bytes(range(64)) * 16 * 5)
    (served.files / "old.tif").write_bytes(b"old")
    for fields, answer, written in EXPORT_CASES:
        open_panel(browser, kit, served)  # a fresh form for each case
        wait(browser, 60).until(lambda b: b.find_elements(By.CSS_SELECTOR, "#export-input option"))
        view(browser, "export")
        Select(browser.find_element(By.ID, "export-input")).select_by_value("five.raw")
        for id_, value in fields.items():
            element = browser.find_element(By.ID, id_)
            if element.tag_name == "select":
                Select(element).select_by_value(value)
            elif value is True:
                element.click()
            else:
                element.clear()
                element.send_keys(value)
        browser.find_element(By.ID, "export-submit").click()
        told = text_of(browser, "export-result", answer)
        assert written(served.files), (fields, told)
    shot(browser, kit, "panel-export-options")


def test_panel_selftest_keeps_words_whole(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    open_panel(browser, kit, served)
    screen(browser, 1366, 768)
    view(browser, "selftest")
    browser.find_element(By.ID, "selftest").send_keys(Keys.ENTER)
    text_of(browser, "selftest-table", "PASS signature")
    # A word drawn on two lines has more than one box.
    broken = browser.execute_script(
        "const broken = []; const walk = document.createTreeWalker(document.getElementById('selftest-table'),"
        " NodeFilter.SHOW_TEXT); for (let n = walk.nextNode(); n; n = walk.nextNode()) {"
        " const re = /\\S+/g; let m; while ((m = re.exec(n.data))) { const r = document.createRange();"
        " r.setStart(n, m.index); r.setEnd(n, m.index + m[0].length);"
        " if (r.getClientRects().length > 1) broken.push(m[0]); } } return broken;")
    assert broken == []
    shot(browser, kit, "panel-selftest-1366")


def test_panel_information_in_words(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    open_panel(browser, kit, served)
    view(browser, "info")
    text_of(browser, "info-table", "Camera number")
    rows = {row.find_element(By.TAG_NAME, "th").text: row.find_element(By.TAG_NAME, "td").text
            for row in browser.find_elements(By.CSS_SELECTOR, "#info-table tr")}
    for name, shown in [("Camera number", "100001"), ("Width", "1280 pixels"), ("Height", "1024 rows"),
                        ("Sensor class", "1"), ("Reference columns", "0 bytes in front of each raw row"),
                        ("Calibration file", "none found")]:
        assert rows.get(name) == shown, (name, rows)
    assert len(rows) == 15 and not [n for n in rows if not n[0].isupper() or any(c.isupper() for c in n[1:]
                                                                               if n not in ("Class 1 flag",))]
    shot(browser, kit, "panel-information")


def test_panel_doctor_with_cameras_found(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    open_panel(browser, kit, served)
    view(browser, "doctor")
    browser.find_element(By.ID, "doctor").send_keys(Keys.ENTER)
    report = text_of(browser, "doctor-report", "Serial libraries:")
    assert report.startswith(f"Serial folder {kit.path(served.folders.serial)} ")
    assert "The whole report:" in report


def test_panel_eeprom(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    """The block is read as a hex dump; programming asks first, and a block without the signature
    is refused in words with nothing programmed."""
    open_panel(browser, kit, served)
    view(browser, "eeprom")
    browser.find_element(By.ID, "eeprom-read").send_keys(Keys.ENTER)
    text_of(browser, "eeprom-state", "504 bytes read; its signature is right.")
    area = browser.find_element(By.ID, "eeprom-hex")
    original = served.request("GET", "/api/cameras/1/eeprom")[1]["hex"]
    assert area.get_attribute("value").replace(" ", "").replace("\n", "") == original
    assert len(area.get_attribute("value").split("\n")) == 32
    assert original[4:6].upper() == "56"  # the signature's "V"

    def program(hex_digits: str, answer: str) -> str:
        browser.execute_script("arguments[0].value = arguments[1]", area, hex_digits)
        browser.find_element(By.ID, "eeprom-program").send_keys(Keys.ENTER)
        wait(browser, 10).until(lambda b: b.find_element(By.ID, "eeprom-confirm").is_displayed())
        # The focus is on the answer that keeps the camera as it is.
        assert browser.switch_to.active_element.get_attribute("id") == "eeprom-confirm-no"
        browser.find_element(By.ID, answer).send_keys(Keys.ENTER)
        return text_of(browser, "eeprom-result", "")

    lower_v = original[:4] + "76" + original[6:]  # "vINF" passes the signature check too
    cases = [(lower_v, "eeprom-confirm-no", "Nothing was programmed.", original),
             (original[:4] + "00" + original[6:], "eeprom-confirm-yes", "not an information block", original),
             (lower_v, "eeprom-confirm-yes", "504 bytes programmed.", lower_v)]
    for hex_digits, answer, told, block in cases:
        program(hex_digits, answer)
        text_of(browser, "eeprom-result", told)
        assert served.request("GET", "/api/cameras/1/eeprom")[1]["hex"] == block, told
    shot(browser, kit, "panel-eeprom")


def test_panel_layout_screen_keyboard_and_zoom(kit: Any, served: Server, browser: Any) -> None:  # noqa: F811
    """A camera's controls fit one screen of 1366 x 768; the views are reached with the arrow keys;
    at 200 % zoom no view needs sideways scrolling."""
    open_panel(browser, kit, served)
    screen(browser, 1366, 768)
    lowest = browser.execute_script(
        "return Math.max(...['parameter-table', 'status'].concat([...document.querySelectorAll("
        "'[data-command]')].map((b, i) => (b.id = b.id || 'command-' + i)))"
        ".map((id) => document.getElementById(id).getBoundingClientRect().bottom))")
    assert lowest <= 768, lowest
    assert browser.execute_script("return document.documentElement.scrollHeight") <= 768
    browser.save_screenshot(str(ARTIFACTS / f"serve-{kit.name}-panel-1366x768.png"))

    names = [t.get_attribute("id")[4:] for t in browser.find_elements(By.CSS_SELECTOR, "[role=tab]")]
    assert names == ["camera", "info", "selftest", "eeprom", "correction", "export", "doctor"]
    browser.find_element(By.ID, "tab-camera").send_keys(Keys.ARROW_RIGHT)
    for name in names[1:] + names[:1]:  # round the list and back to the first
        assert browser.switch_to.active_element.get_attribute("id") == "tab-" + name
        assert browser.find_element(By.ID, "view-" + name).is_displayed()
        browser.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
    browser.switch_to.active_element.send_keys(Keys.END)
    assert browser.switch_to.active_element.get_attribute("id") == "tab-doctor"

    screen(browser, 683, 1200, 2)
    for name in names:
        view(browser, name)
        width = browser.execute_script("return document.documentElement.scrollWidth")
        assert width <= 683, (name, width)
    browser.save_screenshot(str(ARTIFACTS / f"serve-{kit.name}-panel-zoom-200.png"))
