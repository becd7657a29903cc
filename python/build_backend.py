"""The build backend of pyproject.toml (PEP 517), small and with no dependency beyond Python's
own library: `python3 -m pip install --no-build-isolation .` configures the project with
CMake for the Python that runs pip, builds the module's target alone (_core and the library
objects under it), installs the module's component into a staging folder and packs it as a
wheel. Nothing is fetched: CMake, a C++20 compiler, pybind11 and numpy come from the machine.

CMAKE_BUILD_PARALLEL_LEVEL sets the jobs of the build (6 when unset); config settings
("--config-settings cmake-args=-DX=Y") add arguments to the configure.
"""

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = "spline_report"
SUMMARY = "The piecewise-cubic curve of spline-report on numpy arrays, with the program's bits"


def _version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
        found = re.search(r"project\(spline-report VERSION ([0-9.]+)", cmake.read())
    if not found:
        raise RuntimeError("build_backend: no project version in CMakeLists.txt")
    return found.group(1)


def _tag():
    """The wheel's tag for the running Python: cpXY-cpXY<abiflags>-<platform>."""
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    abi = python + getattr(sys, "abiflags", "")
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{abi}-{platform}"


def _metadata():
    return (f"Metadata-Version: 2.1\nName: spline-report\nVersion: {_version()}\n"
            f"Summary: {SUMMARY}\nRequires-Python: >=3.8\nRequires-Dist: numpy\n"
            "License: see the project's files\n")


def _cmake_args(config_settings):
    extra = (config_settings or {}).get("cmake-args", [])
    return [extra] if isinstance(extra, str) else list(extra)


def _build_module(staging, config_settings):
    """Configures, builds and installs the module into staging/spline_report."""
    build = tempfile.mkdtemp(prefix="spline-report-wheel-")
    try:
        env = dict(os.environ)
        env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "6")
        run = lambda *command: subprocess.run(command, check=True, env=env)  # noqa: E731
        run("cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
            "-DBUILD_TESTING=OFF", "-DSPLINE_REPORT_PYTHON=ON",
            f"-DPython3_EXECUTABLE={sys.executable}", "-DSPLINE_REPORT_PYTHON_INSTALL_DIR=.",
            *_cmake_args(config_settings))
        run("cmake", "--build", build, "--target", "_core")
        run("cmake", "--install", build, "--component", "python", "--prefix", staging)
    finally:
        shutil.rmtree(build, ignore_errors=True)


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def _write_dist_info(folder):
    info = os.path.join(folder, f"{NAME}-{_version()}.dist-info")
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "w", encoding="utf-8") as out:
        out.write(_metadata())
    with open(os.path.join(info, "WHEEL"), "w", encoding="utf-8") as out:
        out.write(f"Wheel-Version: 1.0\nGenerator: spline-report build_backend\n"
                  f"Root-Is-Purelib: false\nTag: {_tag()}\n")
    return os.path.basename(info)


# The hooks of PEP 517.

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _write_dist_info(metadata_directory)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    staging = tempfile.mkdtemp(prefix="spline-report-staging-")
    try:
        _build_module(staging, config_settings)
        info = _write_dist_info(staging)
        wheel = f"{NAME}-{_version()}-{_tag()}.whl"
        records = []
        with zipfile.ZipFile(os.path.join(wheel_directory, wheel), "w",
                             zipfile.ZIP_DEFLATED) as archive:
            for root, _, files in sorted(os.walk(staging)):
                for file in sorted(files):
                    full = os.path.join(root, file)
                    name = os.path.relpath(full, staging).replace(os.sep, "/")
                    if name == f"{info}/RECORD" or "__pycache__" in name:
                        continue
                    with open(full, "rb") as source:
                        data = source.read()
                    archive.writestr(name, data)
                    records.append(_record_line(name, data))
            records.append(f"{info}/RECORD,,")
            archive.writestr(f"{info}/RECORD", "\n".join(records) + "\n")
        return wheel
    finally:
        shutil.rmtree(staging, ignore_errors=True)


def build_sdist(sdist_directory, config_settings=None):
    """The source tree without builds, caches and version control, as NAME-VERSION.tar.gz."""
    base = f"{NAME}-{_version()}"
    skipped = re.compile(r"^(build[^/]*|\.git|\.cache)(/|$)|(^|/)__pycache__(/|$)")

    def keep(info):
        relative = os.path.relpath(info.name, base) if info.name != base else ""
        return None if relative and skipped.search(relative) else info

    path = os.path.join(sdist_directory, base + ".tar.gz")
    with tarfile.open(path, "w:gz") as archive:
        archive.add(SOURCE, arcname=base, filter=keep)
    return os.path.basename(path)
