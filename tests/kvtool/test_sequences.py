"""kvtool set across runs: what a refusal leaves applied, seen by the next run (the configuration
file carries the settings from run to run)."""

from __future__ import annotations

from typing import Any

import pytest

from expectations import Has, Json


def test_a_refusal_before_the_camera_is_touched_applies_nothing(kit: Any, kvtool: Any) -> None:
    for refused in (["Gain=2", "ModeIndex=1"], ["Gain=2", "Exposure=999999"], ["Exposure=100", "Gain=9"],
                    ["Gain=2", "RowMask=0-1500"]):
        result = kvtool("set", "1", *refused)
        assert result.code in (1, 2), result.text
        Has("nothing was applied").check(result, kit)
    Json({"Gain": {"value": 0}}).check(kvtool("get", "1", "Gain", "--json"), kit)


# Each assignment is checked against the range the ones before it give it: refused whole.
CHAINED_REFUSALS = [
    (["Gain=1", "Period=20000", "Exposure=30000", "RecordMode=0"],
     "Exposure=30000 refused: the value must lie in 1..19999 below Period=20000; nothing was applied"),
    (["Period=20000", "Exposure=19999", "Period=9000", "Exposure=9000"],
     "Exposure=9000 refused: the value must lie in 1..8999 below Period=9000; nothing was applied"),
    (["Gain=1", "ROI-Y1=500", "Period=20000"], "Period=20000 comes after ROI-Y1=500"),
    (["ExpMode=1", "Gain=1", "Period=20000"], "set ExpMode first, then Period; nothing was applied"),
]


@pytest.mark.parametrize("assignments, message", CHAINED_REFUSALS)
def test_a_list_is_refused_whole_when_a_later_assignment_falls_outside(kit: Any, kvtool: Any,
                                                                      assignments: list[str], message: str) -> None:
    before = kvtool("get", "0", "--json").json()
    result = kvtool("set", "0", *assignments)
    assert result.code == 1, result.text
    Has(message).check(result, kit)
    assert kvtool("get", "0", "--json").json() == before


