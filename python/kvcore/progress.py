"""Progress of long work (a stack of frames): a callback of the caller's, or a tqdm bar when the
caller asks for one and the package is installed."""

from __future__ import annotations

import contextlib
from collections.abc import Iterator
from typing import Callable, Union

Progress = Union[None, str, Callable[[int, int], object]]


@contextlib.contextmanager
def progress_reporter(progress: Progress, total: int) -> Iterator[Callable[[int], None]]:
    """A function report(done) for work of total steps that tells progress how far it is, once per
    change of done. progress: None (nothing is shown), a callable progress(done, total), or "tqdm"
    (a bar on stderr, closed when the work ends, also by an error). Whatever is wrong with progress
    is refused here, before any work."""
    if progress is None:
        yield lambda done: None
        return
    if callable(progress):
        callback = progress
        last = [-1]

        def call(done: int) -> None:
            if done != last[0]:
                last[0] = done
                callback(done, total)

        yield call
        return
    if progress != "tqdm":
        raise ValueError(f'progress is None, a callable progress(done, total) or "tqdm", not {progress!r}')
    try:
        from tqdm import tqdm  # type: ignore[import]  # an optional package, without type hints
    except ImportError:
        raise ImportError('progress="tqdm" needs the tqdm package (pip install tqdm; Debian: python3-tqdm)') from None
    with tqdm(total=total, unit="frame") as bar:

        def advance(done: int) -> None:
            if done != bar.n:
                bar.update(done - bar.n)

        yield advance
