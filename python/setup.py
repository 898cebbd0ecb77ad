"""Wheels that carry the driver library are platform wheels; without one the wheel is pure.

The package has no compiled extension, so any Python 3 runs it (tag py3-none); a copy of
libkvcore.so or Kvcore.dll in kvcore/_lib binds it to one platform, given with --plat-name
(linux_x86_64, win_amd64).
"""

from pathlib import Path
from typing import Any

from setuptools import Distribution, setup

options: dict[str, Any] = {}
if any((Path(__file__).parent / "kvcore" / "_lib").glob("*")):
    from wheel.bdist_wheel import bdist_wheel

    class LibraryDistribution(Distribution):
        # A native library inside: the files install to platlib, the wheel root is not pure.
        def has_ext_modules(self) -> bool:
            return True

    class PlatformWheel(bdist_wheel):  # type: ignore[misc]
        def get_tag(self) -> tuple[str, str, str]:
            return "py3", "none", self.plat_name.replace("-", "_").replace(".", "_")

    options = {"distclass": LibraryDistribution, "cmdclass": {"bdist_wheel": PlatformWheel}}

setup(**options)
