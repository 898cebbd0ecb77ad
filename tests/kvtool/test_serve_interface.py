"""kvtool serve's HTTP/JSON interface: refusals with their status and message that change
nothing on the camera, the work it does for requests it takes, and its shutdown."""

from __future__ import annotations

import signal
import sys
import time
from concurrent.futures import Future, ThreadPoolExecutor
from typing import Any

import pytest

from conftest import REPOSITORY
from png import decode
from serving import Server, served  # noqa: F401  the fixture

sys.path.insert(0, str(REPOSITORY / "python" / "tests"))
import calibration  # noqa: E402  the calibration-file writer of the Python package's tests

import numpy as np  # noqa: E402

TOKEN = {"token": False}
CHANGES_SENT = ("write register", ": command ")  # the serial trace's lines of what changes a camera

# method, path, body (bytes: sent as they are), extra headers (PORT: the server's port), send the
# token, expected status, text of the error message.
REFUSALS: list[tuple[str, str, Any, dict[str, str], bool, int, str]] = [
    ("GET", "/api/cameras/0/parameters", None, {}, False, 401, "the token is missing"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 2}, {"Authorization": "Bearer " + "0" * 64}, False, 401,
     "the token is wrong"),
    # Refused on its head, with a body the server never reads: the answer still reaches the client.
    ("POST", "/api/cameras/0/parameters", b'{"Gain": 2, "x": "' + b"a" * 60000 + b'"}', {}, False, 401,
     "the token is missing"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 2}, {"Host": "camera.example:PORT"}, True, 403,
     "does not name this server"),
    ("POST", "/api/cameras/0/commands/start", {}, {"Host": "127.0.0.1:1"}, True, 403, "does not name this server"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 2}, {"Origin": "http://camera.example"}, True, 403,
     "another site"),
    ("POST", "/api/cameras/0/commands/reset", {}, {"Origin": "https://127.0.0.1:PORT"}, True, 403, "another site"),
    ("POST", "/api/cameras/0/parameters", b'{"Exposure": ', {}, True, 400, "the body is not JSON"),
    ("POST", "/api/cameras/0/parameters", [1], {}, True, 400, "JSON object of parameter names"),
    ("POST", "/api/cameras/9/parameters", {"Gain": 2}, {}, True, 404, "no camera with key 9"),
    ("GET", "/api/cameras/x1/info", None, {}, True, 400, "'x1' is not a camera key"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 2, "Shutter": 1}, {}, True, 400, "unknown parameter 'Shutter'"),
    ("POST", "/api/cameras/0/parameters", {"OverlapRow": 1}, {}, True, 400, "OverlapRow is read only"),
    ("POST", "/api/cameras/0/parameters", {"Gain": -1}, {}, True, 400, "takes a whole number"),
    ("POST", "/api/cameras/0/parameters", {"Gain": "1\u00002"}, {}, True, 400, "Gain holds a NUL character"),
    ("POST", "/api/cameras/0/parameters", {"Gain=1": 2}, {}, True, 400, "unknown parameter 'Gain=1'"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 2, "Exposure": 999999}, {}, True, 422,
     "Exposure=999999 refused: the value must lie in 1.."),
    ("POST", "/api/cameras/0/parameters", {"Gain": 3, "Period": 40000, "Exposure": 99999999}, {}, True, 422,
     "Exposure=99999999 refused: the value must lie in 1..39999 below Period=40000; nothing was applied"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 3, "ExpMode": 1, "Period": 40000}, {}, True, 422,
     "Period=40000 comes after ExpMode=1"),
    ("POST", "/api/cameras/0/commands/jump", {}, {}, True, 404, "unknown command 'jump'"),
    ("POST", "/api/cameras/0/parameters", b"[" + b"1," * 40000 + b"1]", {}, True, 413, "larger than this server"),
    ("POST", "/api/cameras/0/parameters", b"1" * (4 << 20), {}, True, 413, "larger than this server"),
    ("POST", "/api/cameras/0/parameters", {f"Gain{i}": 1 for i in range(65)}, {}, True, 400,
     "at most 64 parameters per request"),
    ("POST", "/api/cameras/0/parameters", {"RowMask": "1," * 9000}, {}, True, 400, "RowMask takes a whole number"),
    ("POST", "/api/cameras/0/parameters", b"0\r\n\r\n", {"Transfer-Encoding": "chunked"}, True, 411,
     "chunked bodies are not taken"),
    ("POST", "/api/cameras/0/eeprom", {"hex": "00" * 512}, {}, True, 400, "\"confirm\": \"program\""),
    ("POST", "/api/cameras/0/eeprom", {"hex": "00" * 512, "confirm": "program"}, {}, True, 400,
     "not an information block"),
    ("POST", "/api/cameras/0/eeprom", {"hex": "", "confirm": "program"}, {}, True, 400, "the block to program is empty"),
    ("POST", "/api/cameras/0/eeprom", {"hex": "00" * 513, "confirm": "program"}, {}, True, 400, "at most 512 bytes"),
    ("POST", "/api/cameras/0/eeprom", {"hex": "0g", "confirm": "program"}, {}, True, 400, "no hex digit"),
    ("POST", "/api/corrections", {"camera": 0, "raw": "../frame.raw", "output": "o.png"}, {}, True, 400,
     "not a plain file name"),
    ("POST", "/api/corrections", {"camera": 0, "raw": "ABSOLUTE", "output": "o.png"}, {}, True, 400,
     "not a plain file name"),
    ("POST", "/api/corrections", {"camera": 0, "raw": "folder", "output": "o.png"}, {}, True, 400,
     "'folder' is not a regular file"),
    ("POST", "/api/corrections", {"camera": 0, "raw": "frame.raw", "output": "frame.raw"}, {}, True, 400,
     "the output of a frame's correction is a PNG file"),
    ("POST", "/api/trace", {"on": True}, {}, True, 409, "--trace FILE"),
    ("GET", "/api/nothing", None, {}, True, 404, "no such resource"),
    ("GET", "/api/cameras/0/info/more", None, {}, True, 404, "no such resource"),
    # A target that is no path from "/" reaches no route, and the token rule of /api/ is not escaped.
    ("GET", "Xapi/server", None, {}, False, 400, "a path from /"),
    ("POST", "Xapi/cameras/0/parameters", {"Gain": 2}, {}, False, 400, "a path from /"),
    ("GET", "*", None, {}, True, 400, "a path from /"),
    ("GET", "/api", None, {}, False, 401, "the token is missing"),
    ("GET", "//api/server", None, {}, False, 404, "no such resource"),
    ("GET", "/api/jobs/1/files/../../etc", None, {}, True, 404, "no such resource"),
    # What the body holds, refused before anything reads it as the request.
    ("POST", "/api/cameras/0/parameters", b'{"Gain": ' + b"[" * 12000 + b"]" * 12000 + b"}", {}, True, 400,
     "nested deeper than 8"),
    ("POST", "/api/cameras/0/parameters", b'{"Gain": [[[[[[[[[2]]]]]]]]]}', {}, True, 400, "nested deeper than 8"),
    ("POST", "/api/cameras/0/parameters", b'{"Gain": 1e999}', {}, True, 400, "the body is not JSON"),
    ("POST", "/api/cameras/0/parameters", {"Gain": "1\u00002"}, {}, True, 400, "holds a NUL"),
    ("POST", "/api/cameras/0/parameters", {"Gain\u0000x": 1}, {}, True, 400, "holds a NUL"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 4294967298}, {}, True, 400, "is too large"),
    ("POST", "/api/cameras/4294967296/parameters", {"Gain": 2}, {}, True, 400, "not a camera key"),
    ("POST", "/api/corrections", {"camera": 4294967296, "raw": "frame.raw", "output": "o.png"}, {}, True, 400,
     "camera is a camera key"),
    ("POST", "/api/corrections", {"cameraNumber": 4294967296, "sensorVariant": 2, "raw": "frame.raw",
                                  "output": "o.png"}, {}, True, 400, "name the camera"),
    ("POST", "/api/corrections", {"cameraNumber": 4790, "sensorVariant": 4294967298, "raw": "frame.raw",
                                  "output": "o.png"}, {}, True, 400, "name the camera"),
    ("POST", "/api/corrections", {"camera": 0, "raw": "frame.raw", "output": "o.png", "replace": "yes"}, {}, True,
     400, "replace is true or false"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "replace": 1}, {}, True, 400,
     "replace is true or false"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "offsetIndex": 4294967296}, {},
     True, 400, "offset"),
    # The correction and export members, read from the JSON itself and checked before any work.
    ("POST", "/api/corrections", {"camera": 0, "raw": "frame.raw", "output": "o.png", "window": [0, 0, 64]}, {},
     True, 400, "window is"),
    ("POST", "/api/corrections", {"camera": 0, "raw": "frame.raw", "output": "o.png", "flags": "offset,blur"}, {},
     True, 400, "flags is a number or a text"),
    ("POST", "/api/corrections", {"camera": 0, "raw": "frame.raw", "output": "o.png", "lowerRowsOffset": 2 ** 31},
     {}, True, 400, "lowerRowsOffset is a whole number"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "window": [0, 0, 9999, 16]}, {},
     True, 400, "lie within"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "flags": "gain"}, {},
     True, 400, "only together with the offset stage"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "format": 1}, {}, True, 400,
     "format is"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "format": "jpeg"}, {}, True,
     400, "format is"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "frames": 3}, {}, True, 400,
     "frames is"),
    ("POST", "/api/exports", {"camera": 0, "input": "frame.raw", "output": "o.tif", "frames": "3"}, {}, True, 400,
     "frames is"),
    # The transport's own limits.
    ("GET", "/api/server", None, {"X-Long": "a" * 20000}, True, 431, "head is larger"),
    ("GET", "/api/server", None, {f"X-Many-{i}": "1" for i in range(2000)}, True, 431, "head is larger"),
    ("POST", "/api/cameras/0/parameters", {"Gain": 2}, {"Host": "127.0.0.1:PORT, camera.example"}, True, 403,
     "does not name this server"),
]
# File names Windows takes for devices or shortens, refused on both kits.
REFUSALS += [("POST", "/api/corrections", {"camera": 0, "raw": name, "output": "o.png"}, {}, True, 400, "a device")
             for name in ("NUL", "aux.raw", "Com1.raw", "lpt9.a.raw", "CON .raw", "conout$")]
REFUSALS += [("POST", "/api/corrections", {"camera": 0, "raw": "frame.raw", "output": name}, {}, True, 400,
              "a device") for name in ("NUL.png", "prn.png", "COM9.png")]
REFUSALS += [("POST", "/api/exports", {"camera": 0, "input": name, "output": "o.tif"}, {}, True, 400, "ends in a dot")
             for name in ("frame.raw.", "frame.raw ")]


def frame_file(server: Server) -> None:
    """A raw frame of a 64 x 16 window, the folder beside it, and one file outside the served folder."""
    (server.files / "frame.raw").write_bytes(bytes(range(64)) * 16)
    (server.files / "folder").mkdir(exist_ok=True)
    (server.folders.work / "frame.raw").write_bytes(bytes(64 * 16))


def values(server: Server) -> dict[str, Any]:
    status, parameters = server.request("GET", "/api/cameras/0/parameters")
    assert status == 200, parameters
    return {name: entry["value"] for name, entry in parameters.items()}


def changes_sent(trace: str) -> list[str]:
    return [line for line in trace.splitlines() if any(change in line for change in CHANGES_SENT)]


def closed_camera_state(server: Server) -> str:
    """Closes camera 0 and returns the simulated cameras' state dump its close wrote."""
    assert server.request("POST", "/api/cameras/0/close", {}) == (200, {"closed": True})
    return server.state_dump()


def test_refused_requests_change_nothing(kit: Any, served: Server) -> None:  # noqa: F811
    frame_file(served)
    # The camera as an open and a close leave it, and again with every refusal in between: the
    # simulated camera's own record (registers, EEPROM, counts of what it received) is the same.
    before = values(served)  # opens camera 0
    untouched = closed_camera_state(served)
    assert values(served) == before  # opens it again
    sent: list[tuple[str, str, str]] = []
    for method, path, body, headers, token, status, message in REFUSALS:
        given = {name: value.replace("PORT", str(served.port)) for name, value in headers.items()}
        if body == {"camera": 0, "raw": "ABSOLUTE", "output": "o.png"}:
            body = dict(body, raw=kit.path(served.folders.work / "frame.raw"))
        raw = body if isinstance(body, bytes) else None
        trace_before = len(served.serial_trace())
        got, answer = served.request(method, path, None if raw else body, given, token=token, raw=raw)
        assert (got, message in answer.get("error", "")) == (status, True), (method, path, body, answer)
        sent += [(method, path, line) for line in changes_sent(served.serial_trace()[trace_before:])]
    assert sent == []
    assert values(served) == before
    assert closed_camera_state(served) == untouched
    assert not (served.files / "o.png").exists()
    assert served.stop() == 0


def test_the_work_it_takes(kit: Any, served: Server) -> None:  # noqa: F811
    frame_file(served)
    status, cameras = served.request("GET", "/api/cameras")
    assert status == 200
    assert [(c["cameraKey"], c["cameraNumber"], c["sensorVariant"]) for c in cameras] == [(0, 200001, 2),
                                                                                          (1, 100001, 1)]
    assert served.request("POST", "/api/cameras/1/parameters", {"Gain": 2, "Exposure": "0x100"}) == \
        (200, {"applied": {"Gain": 2, "Exposure": 256}})
    status, parameters = served.request("GET", "/api/cameras/1/parameters")
    assert parameters["Gain"] == {"value": 2, "unit": "step", "min": 0, "max": 3, "inRange": True,
                                  "readOnly": False, "error": None}
    assert parameters["Exposure"]["value"] == 256 and parameters["OverlapRow"]["readOnly"] is True
    for command in ("start", "trigger", "stop"):
        assert served.request("POST", f"/api/cameras/1/commands/{command}", {}) == \
            (200, {"command": command, "sent": True})
    assert served.request("GET", "/api/cameras/1/status", headers={"Host": f"localhost:{served.port}"}) == \
        (200, {"status": 0, "stale": False})
    status, info = served.request("GET", "/api/cameras/1/info")
    assert (status, info["cameraNumber"], info["width"], info["height"]) == (200, 100001, 1280, 1024)
    status, eeprom = served.request("GET", "/api/cameras/1/eeprom")
    # The 504 bytes the driver hands out of the 512-byte block, as `kvtool eeprom` reads them.
    assert (status, eeprom["length"], len(eeprom["hex"]), eeprom["signatureProblem"]) == (200, 504, 1008, None)
    # Programming with the confirmation reaches the camera: a byte of the block's spare area, read
    # back from the camera.
    block = eeprom["hex"][:2 * 256] + "a5" + eeprom["hex"][2 * 257:]
    assert served.request("POST", "/api/cameras/1/eeprom", {"hex": block, "confirm": "program"}) == \
        (200, {"bytesProgrammed": 504})
    assert served.request("GET", "/api/cameras/1/eeprom")[1]["hex"] == block

    job = served.job(served.request("POST", "/api/corrections", {"cameraNumber": 4790, "sensorVariant": 2,
                                                                  "raw": "frame.raw", "output": "frame.png",
                                                                  "window": "0,0,64,16"}))
    assert (job["state"], job["result"]["width"], job["result"]["height"]) == ("done", 64, 16), job
    # A list, as in an export's result: one warning to an entry.
    assert [w for w in job["result"]["warnings"] if "no calibration file" in w] == job["result"]["warnings"], job
    # Without a calibration file the frame passes unchanged: written, served, and its raw view.
    frame = (64, 16, (served.files / "frame.raw").read_bytes())
    assert decode((served.files / "frame.png").read_bytes()) == frame
    for name in ("corrected", "raw"):
        status, image = served.request("GET", f"/api/jobs/{job['id']}/files/{name}")
        assert (status, decode(image)) == (200, frame)

    job = served.job(served.request("POST", "/api/cameras/0/selftest", {}))
    assert (job["state"], job["result"]["cameraKey"], job["result"]["passed"]) == ("done", 0, True), job
    job = served.job(served.request("POST", "/api/doctor", {}))
    assert job["state"] == "done", job
    assert [dll["file"] for dll in job["result"]["dlls"]] == [kit.simulated]
    # Both reopen their cameras afresh: the server's cameras were closed for them and open again.
    assert served.request("GET", "/api/cameras/1/status")[0] == 200
    assert served.stop() == 0
    # Closing wrote the configuration file of each camera opened.
    assert sorted(p.name for p in served.folders.config.iterdir()) == ["0000100001.xml", "0000200001.xml"]
    assert "<Gain>2</Gain>" in (served.folders.config / "0000100001.xml").read_text()


def slow_line_server(kit: Any, folders: Any) -> Server:
    """At 9600 baud, with the line taking its real time, a camera opens in seconds."""
    server = Server(kit, folders, "--baud", "1", device="wire_timing = on\n")
    assert server.request("GET", "/api/cameras")[0] == 200
    return server


def opening_camera_0(server: Server, pool: ThreadPoolExecutor) -> Future[tuple[int, Any]]:
    """Asks for camera 0's information and returns once the driver thread is busy opening it."""
    opening = pool.submit(server.request, "GET", "/api/cameras/0/info")
    while server.request("GET", "/api/server")[1]["busy"] != "reading camera 0's information":
        assert not opening.done(), opening.result()
        time.sleep(0.05)
    return opening


def test_status_answers_while_a_camera_opens(kit: Any, folders: Any) -> None:
    """A status request while a camera opens answers with what the driver thread does instead of
    waiting for it."""
    server = slow_line_server(kit, folders)
    with ThreadPoolExecutor(1) as pool:
        opening = opening_camera_0(server, pool)
        assert server.request("GET", "/api/cameras/1/status") == \
            (200, {"status": None, "stale": True, "busy": "reading camera 0's information", "age": None})
        assert opening.result()[0] == 200
    assert server.request("GET", "/api/cameras/1/status") == (200, {"status": 0, "stale": False})
    assert server.stop() == 0


def test_the_camera_list_waits_for_a_discovery_and_nothing_else(kit: Any, folders: Any) -> None:
    """While a discovery runs there is no list: the list waits for the discovery, and every other
    request is answered meanwhile (a job naming a camera by its key is refused at once)."""
    server = slow_line_server(kit, folders)
    with ThreadPoolExecutor(2) as pool:
        discovering = pool.submit(server.request, "POST", "/api/cameras/discover")
        while server.request("GET", "/api/server")[1]["busy"] != "discovering the cameras":
            assert not discovering.done(), discovering.result()
            time.sleep(0.05)
        listing = pool.submit(server.request, "GET", "/api/cameras")
        status, answer = server.request("POST", "/api/corrections", {"camera": 0, "raw": "f.raw", "output": "o.png"})
        assert (status, "being discovered" in answer["error"]) == (400, True), answer
        assert not discovering.done()
        assert discovering.result()[0] == 200
        assert listing.result() == discovering.result()
    assert server.stop() == 0


def test_jobs_cancelled_while_queued_never_run(kit: Any, folders: Any) -> None:
    """Jobs wait for the driver thread, here busy opening a camera: cancelled while they wait,
    they end without running and write nothing."""
    server = slow_line_server(kit, folders)
    frame_file(server)
    with ThreadPoolExecutor(1) as pool:
        opening = opening_camera_0(server, pool)
        queued = [server.request("POST", "/api/exports", {"cameraNumber": 4790, "sensorVariant": 2,
                                                           "input": "frame.raw", "output": "o.tif",
                                                           "window": "0,0,64,16"}),
                  server.request("POST", "/api/corrections", {"cameraNumber": 4790, "sensorVariant": 2,
                                                               "raw": "frame.raw", "output": "o.png",
                                                               "window": "0,0,64,16"}),
                  server.request("POST", "/api/doctor", {})]
        for _, body in queued:
            assert server.request("POST", f"/api/jobs/{body['job']}/cancel", {}) == (200, {"cancelling": True})
        assert opening.result()[0] == 200
    for started in queued:
        job = server.job(started)
        assert (job["state"], job["message"]) == ("failed", "cancelled before it started"), job
    assert sorted(p.name for p in server.files.iterdir()) == ["folder", "frame.raw"]
    assert server.stop() == 0


def test_ctrl_c_closes_the_cameras(kit: Any, served: Server) -> None:  # noqa: F811
    """Both kits: Wine hands a SIGINT of a console program to its console control handlers, as
    Windows does a Ctrl-C."""
    assert served.request("POST", "/api/cameras/0/parameters", {"Gain": 1})[0] == 200
    served.process.send_signal(signal.SIGINT)
    assert served.process.wait(timeout=60) == 0
    assert [p.name for p in served.folders.config.iterdir()] == ["0000200001.xml"]
    # Closed, not merely ended: the file holds the value set.
    assert "<Gain>1</Gain>" in (served.folders.config / "0000200001.xml").read_text()
    assert "every camera closed" in served.text()


def test_without_a_files_folder_no_file_is_touched(kit: Any, folders: Any) -> None:
    server = Server(kit, folders, files=False)
    (server.files / "frame.raw").write_bytes(bytes(64 * 16))
    for path, body in (("/api/files", None), ("/api/corrections", {"cameraNumber": 4790, "sensorVariant": 2,
                                                                   "raw": "frame.raw", "output": "o.png"}),
                       ("/api/exports", {"cameraNumber": 4790, "sensorVariant": 2, "input": "frame.raw",
                                         "output": "o.tif"})):
        status, answer = server.request("GET" if body is None else "POST", path, body)
        assert (status, answer["error"]) == (403, "this server reads and writes no files: start it with --files DIR")
    assert sorted(p.name for p in server.files.iterdir()) == ["frame.raw"]
    assert server.stop() == 0


@pytest.mark.parametrize("args, code, text", [
    (["--listen", "0.0.0.0"], 2, "--listen takes the one address clients reach this machine by"),
    (["--port", "70000"], 2, "--port takes 0 (any free port) to 65535"),
    (["--files", "{work}missing"], 1, "missing: no such folder"),
    (["frame.raw"], 2, "serve takes no arguments"),
])
def test_command_line_refusals(kit: Any, kvtool: Any, folders: Any, args: list[str], code: int, text: str) -> None:
    result = kvtool("serve", *[arg.format(work=kit.path(folders.work) + kit.separator) for arg in args])
    assert (result.code, text in result.text) == (code, True), result.text


def test_the_raw_view_of_a_correction_is_the_raw_frame(kit: Any, served: Server) -> None:  # noqa: F811
    """The request's flags correct the frame; the raw view takes flags 0 in their place (kvtool
    refuses an option given twice, and the first of two would have corrected the raw view too)."""
    maps = np.random.default_rng(8)
    calibration.write(kit.calibration, 4791, [maps.integers(10, 40, (1728, 2320), dtype=np.uint8)],
                      [maps.integers(700, 1500, (1728, 2320), dtype=np.uint16)])
    frame_file(served)
    raw = (served.files / "frame.raw").read_bytes()
    job = served.job(served.request("POST", "/api/corrections", {"cameraNumber": 4791, "sensorVariant": 2,
                                                                  "raw": "frame.raw", "output": "c.png",
                                                                  "window": "0,0,64,16", "flags": "offset,gain"}))
    assert job["state"] == "done" and job["result"]["calibrated"] is True, job
    status, image = served.request("GET", f"/api/jobs/{job['id']}/files/raw")
    assert (status, decode(image)) == (200, (64, 16, raw))
    assert decode((served.files / "c.png").read_bytes())[2] != raw
