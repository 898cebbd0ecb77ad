"""Finding the driver library: which files to try, in which order, and one error naming them all.

The order: the file named by the environment variable KVCORE_LIBRARY, else the copy shipped
inside this package (in ``_lib``), else the system's own search. Loading itself is passed in,
so that this module stays free of ctypes and the order can be tested without loading anything.

The wheels also carry the simulated camera's serial library, in a folder of its own
(``_lib/simulated``), so that discovery in that folder finds the simulated cameras and nothing else.
"""

from __future__ import annotations

import os
import struct
import sys
from pathlib import Path
from typing import Callable, Mapping, TypeVar

from .errors import LibraryNotFoundError

ENVIRONMENT_VARIABLE = "KVCORE_LIBRARY"
PACKAGED_FOLDER = Path(__file__).resolve().parent / "_lib"
SIMULATED_FOLDER = PACKAGED_FOLDER / "simulated"

_Library = TypeVar("_Library")


def library_file_name(platform: str = sys.platform) -> str:
    """The driver's file name on this platform: Kvcore.dll on Windows, libkvcore.so elsewhere."""
    return "Kvcore.dll" if platform == "win32" else "libkvcore.so"


def simulated_file_name(platform: str = sys.platform) -> str:
    """The simulated camera's serial library: clsersim.dll on Windows, libclsersim.so elsewhere."""
    return "clsersim.dll" if platform == "win32" else "libclsersim.so"


def simulated_serial_dir(folder: Path = SIMULATED_FOLDER, platform: str = sys.platform) -> Path:
    """The folder of the simulated camera that the package carries; FileNotFoundError without one."""
    if not (folder / simulated_file_name(platform)).is_file():
        raise FileNotFoundError(
            f"this copy of kvcore carries no simulated camera ({folder / simulated_file_name(platform)} is missing): "
            "the kit's wheels carry it; with a copy installed from the source folder pass the kit's folder of "
            "libclsersim.so (linux-x64/lib) or clsersim.dll (x64) to discover() instead")
    return folder


def system_names(platform: str = sys.platform) -> list[str]:
    """Names handed to the system's search. Linux also gets the runtime name (with the ABI
    major version), which a kit installed without its development link still has."""
    return ["Kvcore.dll"] if platform == "win32" else ["libkvcore.so", "libkvcore.so.1"]


def load_library(
    load: Callable[[str], _Library],
    find_system: Callable[[str], str | None] = lambda name: name,
    environ: Mapping[str, str] = os.environ,
    packaged_folder: Path = PACKAGED_FOLDER,
    platform: str = sys.platform,
) -> _Library:
    """Loads the first library that loads; raises LibraryNotFoundError naming every try.

    load: opens a library by path or name and raises OSError when it cannot.
    find_system: turns a name into what load gets for the system's search (on Windows a full
    path from PATH, since Python no longer searches PATH for bare names), or None if absent.
    """
    tried: list[tuple[str, str]] = []
    if struct.calcsize("P") != 8:
        # The driver exists for 64-bit processes only; a 32-bit process cannot load any copy.
        raise LibraryNotFoundError([("this Python", "is a 32-bit process; the driver is 64-bit only")])

    explicit = environ.get(ENVIRONMENT_VARIABLE, "")
    if explicit:
        # A user who names a file means that file: falling back to another copy would hide the mistake.
        try:
            return load(explicit)
        except OSError as error:
            raise LibraryNotFoundError([(f"{ENVIRONMENT_VARIABLE}={explicit}", _reason(error))]) from None

    packaged = packaged_folder / library_file_name(platform)
    if packaged.is_file():
        try:
            return load(str(packaged))
        except OSError as error:
            tried.append((str(packaged), _reason(error)))
    else:
        tried.append((str(packaged), "no copy inside the package"))

    for name in system_names(platform):
        found = find_system(name)
        if found is None:
            tried.append((f"system search for {name}", "not found"))
            continue
        try:
            return load(found)
        except OSError as error:
            tried.append((f"system search for {name}", _reason(error)))
    raise LibraryNotFoundError(tried)


def _reason(error: OSError) -> str:
    # dlopen's message names the file and the cause (missing, wrong ELF class, not a library);
    # Windows gives "[WinError 193] %1 is not a valid Win32 application" for the wrong bitness.
    text = str(error)
    if getattr(error, "winerror", None) == 193:
        text += " (a 32-bit or damaged DLL; the driver is 64-bit)"
    return text
