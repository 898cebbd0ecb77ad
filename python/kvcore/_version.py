"""The package's version: the kit's version (cmake/KvVersion.cmake), which the tests keep in step."""

__version__ = "1.4.7"
