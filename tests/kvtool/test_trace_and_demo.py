"""kvtool --trace, and the demo's command line (and, in the Linux kit, the demo itself)."""

from __future__ import annotations

from typing import Any

import pytest

from expectations import Has


def test_trace_records_the_exchange_and_the_export_call(kit: Any, kvtool: Any, folders: Any) -> None:
    trace = folders.work / "trace.txt"
    result = kvtool("enum", "--trace", kit.path(trace))
    assert result.code == 0, result.text
    text = trace.read_text(errors="replace")
    assert f"serial {kit.simulated} port 0 clSerialWrite 4 written, timeout 100 ms sent [09 AF 0F 21] -> 0" in text
    assert "export KvEnumCameras(directory=" in text and "count=2) -> 0" in text


def test_a_trace_that_cannot_be_written_stops_the_run(kit: Any, kvtool: Any, folders: Any) -> None:
    unwritable = folders.work / "no-such-folder" / "trace.txt"
    for args in (["enum"], ["enum", "--json"]):
        result = kvtool(*args, "--trace", kit.path(unwritable))
        assert result.code == 1, result.text
        Has("cannot write the trace to ").check(result, kit)
        assert "Simulated port" not in result.stdout


@pytest.mark.parametrize("args, code, text", [
    (["--help", "--out", "{work}demo"], 0, "Usage: kvdemo"),
    (["--out", "{work}demo", "--frob"], 2, "kvdemo: unknown argument '--frob'"),
    (["--out"], 2, "a value is missing after '--out'"),
], ids=["help", "unknown", "missing-value"])
def test_demo_command_line(kit: Any, folders: Any, args: list[str], code: int, text: str) -> None:
    work = kit.path(folders.work) + kit.separator
    result = kit.run(*[arg.format(work=work) for arg in args], program="kvdemo")
    assert result.code == code, result.text
    Has(text).check(result, kit)
    assert not (folders.work / "demo").exists(), "kvdemo --help or a mistake created its output folder"


def test_demo_speaks_the_platform(kit: Any) -> None:
    result = kit.run("--help", program="kvdemo")
    assert (kit.simulated in result.text) and ({"linux": "clsersim.dll", "windows": "libclsersim.so"}[kit.name]
                                                not in result.text), result.text


def test_demo_runs_on_the_kits_simulated_camera(kit: Any, folders: Any) -> None:
    if kit.name != "linux":
        pytest.skip("the Windows kit's demo runs in its own ctest (demo_runs)")
    result = kit.run("--out", kit.path(folders.work / "demo"), "--dir", kit.path(kit.bin), program="kvdemo",
                     KVCORE_CONFIG_DIR=folders.config)
    assert result.code == 0, result.text
    Has("corrected image").check(result, kit)
    for image in ("raw.png", "corrected.png"):
        assert (folders.work / "demo" / image).stat().st_size > 0
