"""kvtool selftest on healthy and faulty simulated cameras, and the camera it leaves behind."""

from __future__ import annotations

import shutil
from typing import Any

import pytest

from expectations import Has, Matches
from test_doctor import ini_name

# camera key, the simulated camera's .ini (None: its default cameras), settings made first,
# exit code, the checks that fail
FAULTS = [
    pytest.param(0, None, [], 0, [], id="class2"),
    pytest.param(1, None, [], 0, [], id="class1"),
    pytest.param(0, "[port0]\ncamera = class2\nstatus_bits = 1\n", [], 1, ["status"], id="status-bit"),
    pytest.param(0, "[port0]\ncamera = class2\nblock_length = 20\n", [], 1, ["information"], id="block-20"),
    # The identification fields end at byte 22: a block of exactly that length holds them all.
    pytest.param(0, "[port0]\ncamera = class2\nblock_length = 22\n", [], 0, [], id="block-22"),
    pytest.param(1, "[port1]\ncamera = class1\nstatus_bits = 1\nblock_length = 20\n", [], 1,
                 ["information", "status"], id="two-faults"),
    # TriggerInCfg 1 and 2 both write 5 into register 2.
    pytest.param(0, None, ["TriggerInCfg=2"], 0, [], id="trigger-2"),
    pytest.param(0, None, ["TriggerInCfg=1"], 0, [], id="trigger-1"),
]


@pytest.mark.parametrize("key, ini, settings, code, failing", FAULTS)
def test_selftest(kit: Any, kvtool: Any, folders: Any, key: int, ini: str | None, settings: list[str], code: int,
                  failing: list[str]) -> None:
    if ini is not None:
        (folders.serial / ini_name(kit.simulated)).write_text(ini)
    if settings:
        assert kvtool("set", str(key), *settings).code == 0
    result = kvtool("selftest", str(key), "--json")
    assert result.code == code, result.text
    document = result.json()
    assert document["failedChecks"] == failing, result.stdout
    assert document["passed"] is (code == 0)
    assert [check["name"] for check in document["checks"]] == [
        "signature", "information", "registers", "ranges", "readback", "status", "eepromRepeat", "configFile"]


def test_selftest_text(kit: Any, kvtool: Any, folders: Any) -> None:
    result = kvtool("selftest", "0")
    assert result.code == 0, result.text
    Matches(r"PASS configFile .*0000200001\.xml written at the close").check(result, kit)
    (folders.serial / ini_name(kit.simulated)).write_text("[port0]\ncamera = class2\nstatus_bits = 1\n")
    result = kvtool("selftest", "0")
    assert result.code == 1, result.text
    Matches(r"^FAIL status +status 1").check(result, kit)
    Has("kvtool: selftest failed: status: ").check(result, kit)
    (folders.serial / ini_name(kit.simulated)).write_text("[port0]\ncamera = class2\nblock_length = 20\n")
    Matches(r"selftest failed: information: .*length word is 20").check(kvtool("selftest", "0"), kit)


STATE_INI = "[device]\nstate_dump = state.txt\n[port0]\ncamera = class2\n[port1]\ncamera = class1\n"


def camera_state(folders: Any) -> list[str]:
    """The state the simulated camera dumps at the close, without what it received and register
    112, which holds the last command (the EEPROM read's after selftest)."""
    lines = (folders.serial / "state.txt").read_text().splitlines()
    return [line for line in lines if not line.lstrip().startswith("112:") and not line.startswith("received:")]


@pytest.mark.parametrize("key, settings", [(0, []), (1, []), (1, ["ROIMode=1", "ROI-Y0=100"])],
                         ids=["class2", "class1", "class1-roimode1"])
def test_selftest_leaves_the_camera_as_an_open_does(kit: Any, kvtool: Any, folders: Any, key: int,
                                                    settings: list[str]) -> None:
    """Registers, bias, row list and EEPROM as a plain open leaves them. In ROIMode 1 the open
    sends the row mask last, and so does selftest."""
    (folders.serial / ini_name(kit.simulated)).write_text(STATE_INI)
    if settings:
        assert kvtool("set", str(key), *settings).code == 0
    assert kvtool("info", str(key)).code == 0
    after_open = camera_state(folders)
    assert kvtool("selftest", str(key)).code == 0
    assert camera_state(folders) == after_open
