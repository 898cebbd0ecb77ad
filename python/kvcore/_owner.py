"""What Camera and Correction share as owners of a driver handle: a handle never closed is closed
when its object is collected or at exit, and an attribute the class does not have cannot be set.

A camera writes its configuration file when it is closed, so a forgotten close would lose the
session's settings; the ResourceWarning tells the user, as Python does for an unclosed file. A
typo such as ``cam.expsure = 5`` would otherwise create a new attribute and set nothing.
"""

from __future__ import annotations

import difflib
import warnings
import weakref
from typing import Callable, Optional


def _close_forgotten(close: Callable[[int], None], handle: int, description: str) -> None:
    warnings.warn(f"{description} was never closed: closed now, as it is collected or the program ends; "
                  "close it, or use it in a with statement", ResourceWarning, stacklevel=2)
    close(handle)


class HandleOwner:
    """Base of the objects that own one driver handle."""

    __slots__ = ("_handle", "_finalizer", "__weakref__")

    def _own(self, handle: int, close: Callable[[int], None], description: str) -> None:
        """Takes the handle; close(handle) runs at collection or exit unless _release comes first."""
        self._handle: Optional[int] = handle
        self._finalizer = weakref.finalize(self, _close_forgotten, close, handle, description)

    def _release(self) -> Optional[int]:
        """Gives up the handle (None when there is none left) for the caller to close."""
        handle: Optional[int] = getattr(self, "_handle", None)
        self._handle = None
        if handle is not None:
            self._finalizer.detach()
        return handle

    @property
    def closed(self) -> bool:
        """True once the object is closed."""
        return getattr(self, "_handle", None) is None

    def __setattr__(self, name: str, value: object) -> None:
        # Slots and properties are attributes of the class; a subclass with a __dict__ may add its own.
        if not hasattr(type(self), name) and not hasattr(self, "__dict__"):
            public = [n for n in dir(type(self)) if not n.startswith("_")]
            close = difflib.get_close_matches(name, public, n=1)
            hint = f"; did you mean {close[0]!r}?" if close else ""
            raise AttributeError(f"kvcore.{type(self).__name__} has no attribute {name!r}{hint}")
        object.__setattr__(self, name, value)
