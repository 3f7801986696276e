"""Runs mypy and pyright on one file, aiming at Python 3.8, and gives back the
line numbers each reports an error on, with its whole report. pyright judges
as plain pyright does by default. Given a folder of stubs, each checker looks
there before the installed packages; otherwise each finds venra as a user's
project would, from the packages of the running Python."""

import json
import os
import pathlib
import subprocess
import sys

# The checkers are not what a sanitizer run watches.
CHECKER_ENV = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}


def mypy_errors(source, stub_dir=None):
    env = dict(CHECKER_ENV)
    if stub_dir is not None:
        env["MYPYPATH"] = str(stub_dir)
    out = subprocess.run([sys.executable, "-m", "mypy", "--python-version", "3.8", "--no-incremental",
                          "--cache-dir", os.devnull, "--no-error-summary", str(source)],
                         capture_output=True, text=True, env=env).stdout
    return {int(line.split(":")[1]) for line in out.splitlines() if ": error:" in line}, out


def pyright_errors(source, stub_dir=None):
    source = pathlib.Path(source)
    config = {"typeCheckingMode": "standard", "pythonVersion": "3.8"}
    if stub_dir is not None:
        config["stubPath"] = str(stub_dir)
    (source.parent / "pyrightconfig.json").write_text(json.dumps(config))
    pyright = pathlib.Path(sys.executable).parent / "basedpyright"
    out = subprocess.run([str(pyright), "--outputjson", "--project", str(source.parent), "--pythonpath",
                          sys.executable, str(source)], capture_output=True, text=True, env=CHECKER_ENV).stdout
    diagnostics = json.loads(out)["generalDiagnostics"]
    return {d["range"]["start"]["line"] + 1 for d in diagnostics if d["severity"] == "error"}, out


CHECKERS = {"mypy": mypy_errors, "pyright": pyright_errors}
