"""kvtool's subcommands on the simulated camera's default cameras (key 0: class 2, camera 200001;
key 1: class 1, camera 100001), one row per run, the same rows for both kits."""

from __future__ import annotations

from typing import Any, NamedTuple

import pytest

from expectations import Has, Json, Matches, Prefix


class Case(NamedTuple):
    args: tuple[str, ...]
    code: int
    expect: Any  # Has, Matches or Json


def case(line: str, code: int, expect: Any) -> Any:
    return pytest.param(Case(tuple(line.split()), code, expect), id=line)


BAD_BAUD_CODES = ["3", "256", "-1", "0x300", "x"]

CASES = [
    # Help and mistakes of the command line
    case("--help", 0, Has("Usage:")),
    case("-h", 0, Has("Usage:")),
    case("--help", 0, Has("Exit codes: 0 done")),
    case("--version", 0, Matches(r"^kvtool [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+, \S+ [0-9]+\.[0-9]+")),
    case("set --help", 0, Has("Usage: kvtool set")),
    case("correct --help", 0, Has("32 reference bytes followed by WIDTH")),
    case("frobnicate", 2, Has("unknown subcommand")),
    case("enum --frob", 2, Has("unknown option '--frob' for enum")),
    # enum and info
    case("enum", 0, Matches(r"^0 +[0-9]+ +2 ")),
    case("enum --json", 0, Json([{"cameraKey": 0, "sensorClass": 2, "portIdentifier": "Simulated port 0"},
                                 {"cameraKey": 1, "cameraNumber": 100001, "sensorClass": 1}])),
    case("enum --baud 128", 0, Matches(r"^1 +100001 ")),
    case("info 0", 0, Matches(r"sensor-class +2")),
    case("info 1 --json", 0, Json({"cameraKey": 1, "cameraNumber": 100001, "sensorClass": 1})),
    case("info 77", 1, Has("no camera with key 77")),
    case("info abc", 2, Has("'abc' is not a camera key")),
    case("info -1", 2, Has("'-1' is not a camera key")),
    # Errors under --json are one JSON document on stdout.
    case("get 0 Foo --json", 2, Json({"error": Prefix("unknown parameter 'Foo'"), "exitCode": 2})),
    case("info 77 --json", 1, Json({"error": Prefix("no camera with key 77"), "exitCode": 1})),
    # get: a fresh class-1 camera keeps its period of 2000 us below the present minimum: shown, marked.
    case("get 0 Exposure Period", 0, Matches(r"^Exposure +5000 ")),
    case("get 0 --json", 0, Json({"RecordMode": {"value": 1}})),
    case("get 1 Period", 0, Matches(r"Period +2000 +us +range [0-9]+\.\.100000 \(outside the present range\)")),
    case("get 1 Period --json", 0, Json({"Period": {"value": 2000, "max": 100000, "inRange": False}})),
    case("get 1 Gain --json", 0, Json({"Gain": {"value": 0, "min": 0, "max": 3, "inRange": True}})),
    case("get 0 Foo", 2, Has("unknown parameter 'Foo'")),
    # set: names, numbers and read-only parameters (exit 2); values against their present ranges.
    case("set 0 Period=20000 Exposure=1000", 0, Has("Period = 20000")),
    case("set 0 Exposure=60000", 1, Matches(r"Exposure=60000 refused: the value must lie in 1\.\..*nothing was applied")),
    case("set 0 OverlapRow=1", 2, Matches(r"OverlapRow is read only.*nothing was applied")),
    case("set 0 Gian=1", 2, Has("unknown parameter 'Gian'")),
    case("set 0 Gain=x", 2, Has("'x' is not a number for Gain")),
    case("set 0 Gain=-1", 2, Has("'-1' is not a number for Gain")),
    case("set 1 Gain=2 ModeIndex=1", 2, Matches(r"ModeIndex is read only.*nothing was applied")),
    case("set 1 Gain=2 Exposure=999999", 1,
         Matches(r"Exposure=999999 refused: the value must lie in 1\.\.[0-9]+ now; nothing was applied")),
    case("set 1 Exposure=100 Gain=9", 1, Has("Gain=9 refused: the value must lie in 0..3 now; nothing was applied")),
    case("set 1 Gain=2 RowMask=0-1500", 1, Matches(r"RowMask takes row ranges below 1024.*nothing was applied")),
    # The top of a range is inside it.
    case("set 1 Gain=3 --json", 0, Json({"applied": {"Gain": 3}})),
    # A range that any earlier assignment moves (not only the last one) is left to the driver.
    case("set 0 Period=20000 Gain=1 Exposure=15000 --json", 0,
         Json({"applied": {"Period": 20000, "Gain": 1, "Exposure": 15000}})),
    case("set 0 Gain=0 --json", 0, Json({"applied": {"Gain": 0}})),
    # The value set is said as a number, whatever form it was given in; one beyond 32 bits is too large.
    case("set 0 Exposure=0x10", 0, Has("Exposure = 16")),
    case("set 0 Exposure=99999999999", 2, Has("Exposure=99999999999 is too large")),
    # A value that cannot be given is in no range: class 1 has no OverlapRow.
    case("get 1 OverlapRow --json", 0, Json({"OverlapRow": {"value": None, "inRange": None}})),
    case("set 0 RowMask=0-99,200-299 --json", 0, Json({"applied": {"RowMask": "0-99,200-299"}})),
    # The mask's tail: the last row alone, a range up to it, and one past it.
    case("set 1 RowMask=1023 --json", 0, Json({"applied": {"RowMask": "1023"}})),
    case("set 1 RowMask=0,1016-1023 --json", 0, Json({"applied": {"RowMask": "0,1016-1023"}})),
    case("set 1 RowMask=1023-1024", 1, Matches(r"RowMask takes row ranges below 1024.*nothing was applied")),
    # cmd
    case("cmd 0 start", 0, Has("start sent")),
    case("cmd 1 trigger", 0, Has("trigger sent")),
    case("cmd 0 stop --json", 0, Json({"command": "stop", "sent": True})),
    case("cmd 0 jump", 2, Has("unknown command 'jump'")),
    # baud: one rule for `baud` and `--baud`: 0 or exactly one rate code, else exit 2.
    case("baud", 0, Has("baud-rate code 8 (57600 baud)")),
    case("baud 128", 0, Has("baud-rate code 128 (921600 baud)")),
    case("baud 0", 0, Has("baud-rate code 0 (no preference)")),
    case("baud 16 --json", 0, Json({"code": 16, "rate": "115200 baud"})),
    *[case(f"baud {code}", 2, Has(f"'{code}' is not a baud-rate code")) for code in BAD_BAUD_CODES],
    *[case(f"enum --baud {code}", 2, Has(f"--baud takes 0 (no preference) or one rate code (1, 2, 4, ... 128), "
                                          f"not '{code}'")) for code in BAD_BAUD_CODES],
    # correct: flags the driver cannot honour and windows off the sensor, refused with the reason.
    case("correct 4711 2 a.raw b.png --flags gain", 2, Has("gain stage runs only together with the offset stage")),
    case("correct 4711 2 a.raw b.png --flags 2", 2, Has("gain stage runs only together with the offset stage")),
    case("correct 4711 2 a.raw b.png --flags 99", 2, Has("flags 99 hold bits the correction does not know")),
    case("correct 4711 2 a.raw b.png --flags offset,blur", 2, Has("--flags takes a number or a list")),
    case("correct 4711 2 a.raw b.png --window 2300,0,64,16", 2,
         Matches(r"window 2300,0,64,16 .*within the 2320x1728 sensor of variant 2")),
    case("correct 4711 1 a.raw b.png --window 0,1000,64,30", 2,
         Matches(r"window 0,1000,64,30 .*within the 1280x1024 sensor of variant 1")),
    case("correct 4711 3 a.raw b.png --window 0,0,0,16", 2, Has("must be non-empty")),
    case("correct 4711 7 a.raw b.png", 2, Has("sensor variant is 1, 2 or 3")),
    # selftest's own mistakes
    case("selftest", 2, Has("usage: kvtool selftest KEY")),
    case("selftest 0 1", 2, Has("usage: kvtool selftest KEY")),
    case("selftest x", 2, Has("'x' is not a camera key")),
    case("selftest 77", 1, Has("no camera with key 77")),
    case("selftest 0 --frob", 2, Has("unknown option '--frob' for selftest")),
    case("selftest 1 --json", 0, Json({"cameraKey": 1, "passed": True, "failedChecks": []})),
    case("selftest 1", 0, Matches(r"PASS ranges .*Period 2000 outside")),
]


@pytest.mark.parametrize("row", CASES)
def test_command(row: Case, kit: Any, kvtool: Any) -> None:
    result = kvtool(*row.args)
    assert result.code == row.code, f"exit {result.code}, expected {row.code}:\n{result.text}"
    row.expect.check(result, kit)
