"""What a case expects of a kvtool run: text found in its output, or JSON documents compared by
value after json.loads (a JSON output is never matched as text)."""

from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Any


@dataclass(frozen=True)
class Has:
    """The combined output (stdout, then stderr) holds this text; {driver}, {simulated} and {sep}
    stand for the kit's names."""

    text: str

    def check(self, result: Any, kit: Any) -> None:
        wanted = self.text.format(driver=kit.driver, simulated=kit.simulated, sep=kit.separator)
        assert wanted in result.text, f"expected {wanted!r} in the output:\n{result.text}"


@dataclass(frozen=True)
class Matches:
    """A line of the combined output matches the regular expression (text output only)."""

    pattern: str

    def check(self, result: Any, kit: Any) -> None:
        assert re.search(self.pattern, result.text, re.MULTILINE), \
            f"expected /{self.pattern}/ in the output:\n{result.text}"


@dataclass(frozen=True)
class Prefix:
    """A JSON string that begins with this text."""

    text: str


@dataclass(frozen=True)
class Json:
    """stdout is one JSON document holding `expected`: objects may hold more keys than expected,
    lists are compared item by item, Prefix matches the start of a string."""

    expected: Any

    def check(self, result: Any, kit: Any) -> None:
        document = result.json()
        problem = difference(document, self.expected, "$")
        assert problem is None, f"{problem}\nin the document:\n{result.stdout}"


def difference(value: Any, expected: Any, where: str) -> str | None:
    if isinstance(expected, Prefix):
        if isinstance(value, str) and value.startswith(expected.text):
            return None
        return f"{where} is {value!r}, expected a text beginning with {expected.text!r}"
    if isinstance(expected, dict):
        if not isinstance(value, dict):
            return f"{where} is {value!r}, expected an object"
        for key, item in expected.items():
            if key not in value:
                return f"{where} lacks the key {key!r}"
            problem = difference(value[key], item, f"{where}.{key}")
            if problem:
                return problem
        return None
    if isinstance(expected, list):
        if not isinstance(value, list) or len(value) != len(expected):
            return f"{where} is {value!r}, expected a list of {len(expected)} items"
        for index, (got, item) in enumerate(zip(value, expected)):
            problem = difference(got, item, f"{where}[{index}]")
            if problem:
                return problem
        return None
    # bool is an int in Python: true must not pass for 1.
    if value != expected or type(value) is not type(expected):
        return f"{where} is {value!r}, expected {expected!r}"
    return None
