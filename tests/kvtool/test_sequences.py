"""kvtool set across runs: what a refusal leaves applied, seen by the next run (the configuration
file carries the settings from run to run)."""

from __future__ import annotations

from typing import Any

from expectations import Has, Json


def test_a_refusal_before_the_camera_is_touched_applies_nothing(kit: Any, kvtool: Any) -> None:
    for refused in (["Gain=2", "ModeIndex=1"], ["Gain=2", "Exposure=999999"], ["Exposure=100", "Gain=9"],
                    ["Gain=2", "RowMask=0-1500"]):
        result = kvtool("set", "1", *refused)
        assert result.code in (1, 2), result.text
        Has("nothing was applied").check(result, kit)
    Json({"Gain": {"value": 0}}).check(kvtool("get", "1", "Gain", "--json"), kit)


def test_a_refusal_by_the_driver_names_what_was_applied(kit: Any, kvtool: Any) -> None:
    result = kvtool("set", "0", "Gain=1", "Period=20000", "Exposure=30000", "RecordMode=0")
    assert result.code == 1, result.text
    Has("Exposure=30000 refused: the value must lie in 1..19999 now").check(result, kit)
    Has("applied before it: Gain=1, Period=20000; not applied: Exposure=30000, RecordMode=0").check(result, kit)
    Json({"Gain": {"value": 1}, "Period": {"value": 20000}, "RecordMode": {"value": 1}}).check(
        kvtool("get", "0", "Gain", "Period", "RecordMode", "--json"), kit)
