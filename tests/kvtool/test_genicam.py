"""kvtool genicam: the GenApi description, and features by GenICam name through the CLProtocol
library's register map, with the exit codes of every subcommand."""

from __future__ import annotations

import subprocess
from pathlib import Path
from typing import Any

# The GenApi 1.1 node types the description uses, as the library's own tests validate it.
SCHEMA = Path(__file__).resolve().parents[2] / "genicam" / "tests" / "genapi-1.1-subset.xsd"


def test_description_follows_the_schema(kit: Any, kvtool: Any, folders: Any) -> None:
    xml = folders.work / "torvik.xml"
    result = kvtool("genicam", "xml", kit.path(xml))
    assert result.code == 0, result.text
    subprocess.run(["xmllint", "--noout", "--schema", str(SCHEMA), str(xml)], check=True)
    assert b'Name="ExposureTime"' in xml.read_bytes()


def test_features_by_name(kvtool: Any) -> None:
    result = kvtool("genicam", "set", "0", "ExposureTime=3000", "TriggerMode=Off", "OffsetY=8", "Height=100",
                    "AcquisitionStart=1")
    assert result.code == 0, result.text
    result = kvtool("genicam", "get", "0", "DeviceVendorName", "DeviceSerialNumber", "ExposureTime", "Height",
                    "OffsetY", "ExposureTimeMax")
    assert result.code == 2, result.text  # ExposureTimeMax is a register of the XML, not a feature
    result = kvtool("genicam", "get", "0", "DeviceVendorName", "DeviceSerialNumber", "ExposureTime", "Height",
                    "OffsetY", "TriggerMode")
    assert result.code == 0, result.text
    lines = [line.split() for line in result.text.splitlines() if line.strip()]
    # The settings came back through the configuration file; RecordMode is 1 after every open.
    assert lines == [["DeviceVendorName", "Torvik"], ["DeviceSerialNumber", "200001"],
                     ["ExposureTime", "3000", "us"], ["Height", "100", "rows"], ["OffsetY", "8", "rows"],
                     ["TriggerMode", "On"]], result.text


def test_refusals(kvtool: Any) -> None:
    for args, code, text in [
        (("set", "0", "ExposureTime=10000"), 1, "outside the feature's range"),  # Period is 10000
        (("set", "0", "Width=5"), 2, "read only"),
        (("set", "0", "NoSuchFeature=1"), 2, "known feature"),
        (("set", "0", "TriggerMode=Sometimes"), 2, "not a value"),
        (("get", "0", "AcquisitionStart"), 2, "is a command"),
        (("frob",), 2, "usage"),
    ]:
        result = kvtool("genicam", *args)
        assert result.code == code and text in result.text, (args, result.code, result.text)
