# SPDX-License-Identifier: ISC
"""Names crafted against census's key hash as it is now, for bench/make_inputs.py.

crafted_names(count, seed) gives count distinct names of 16 printable bytes
that share one 64-bit hash, so one fingerprint in the table and one slot
hash in the overflow. They are found by bench/crafted.cpp, compiled on first
use into a folder under the system's temporary one. When the hash changes,
this module (or a generator given to make_inputs.py by --crafted-command)
must craft against the new one; identity() names the generator in the
inputs' stamp, so that a kept folder is made anew when it changes.
"""
import hashlib
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE / "crafted.cpp"
MASK = (1 << 64) - 1
MULTIPLIER = (0x9e3779b97f4a7c15, 0xbf58476d1ce4e5b9, 0x94d049bb133111eb, 0xff51afd7ed558ccd)


class Unavailable(Exception):
    """The generator cannot run here (no compiler)."""


def key_hash(name):
    """census's hash of a name under 31 bytes: its four zero-padded little-endian words."""
    padded = name.ljust(32, b"\0")
    h = 0
    for k in range(4):
        h ^= int.from_bytes(padded[8 * k:8 * k + 8], "little") * MULTIPLIER[k] & MASK
    return h


def spread_hash(h):
    """The overflow's mix of a key hash; its top 32 bits place a name among the slots."""
    h ^= h >> 32
    h = h * 0xd6e8feb86659fd93 & MASK
    return h ^ h >> 32


def identity():
    """What names this generator, for the inputs' stamp: its sources' digest."""
    digest = hashlib.sha256(SOURCE.read_bytes() + Path(__file__).read_bytes()).hexdigest()
    return f"bench/crafted.py {digest[:16]}"


def helper():
    """The compiled helper, built when missing."""
    source = SOURCE.read_bytes()
    folder = Path(tempfile.gettempdir()) / f"census-crafted-{hashlib.sha256(source).hexdigest()[:16]}"
    program = folder / "crafted"
    if program.exists():
        return program
    names = [os.environ["CXX"]] if os.environ.get("CXX") else ["c++", "g++", "clang++"]
    compiler = next(filter(None, map(shutil.which, names)), None)
    if not compiler:
        raise Unavailable("no C++ compiler to build bench/crafted.cpp (Debian package g++)")
    folder.mkdir(exist_ok=True)
    partial = folder / f"crafted.{os.getpid()}"
    if subprocess.run([compiler, "-O2", "-o", str(partial), str(SOURCE)]).returncode != 0:  # needs libxxhash-dev
        raise Unavailable(f"{compiler} could not build bench/crafted.cpp")
    partial.replace(program)  # a finished binary or none, when two runs race
    return program


def crafted_names(count, seed):
    """count distinct names that share one key hash, the same for the same seed."""
    out = subprocess.run([str(helper()), str(count), str(seed)], stdout=subprocess.PIPE, check=True).stdout
    names = out.split(b"\n")[:-1]
    check(names, count)
    return names


def known_key_names(count, seed, bits):
    """count distinct names whose XXH3 hashes under the key 0 share bits
    ("top16", the table's fingerprint, or "low14", the overflow's first
    group): made by someone who knew a key, which census's fresh one is not."""
    out = subprocess.run([str(helper()), str(count), str(seed), bits], stdout=subprocess.PIPE, check=True).stdout
    names = out.split(b"\n")[:-1]
    if len(names) != count or len(set(names)) != count or any(len(n) != 16 for n in names):
        raise SystemExit(f"bench/crafted.cpp gave {len(set(names))} distinct names of 16 bytes, not {count}")
    return names


def check(names, count):
    """Fails unless names are count distinct 16-byte names of one hash."""
    if len(names) != count or len(set(names)) != count:
        raise SystemExit(f"bench/crafted.cpp gave {len(set(names))} distinct names, not {count}")
    hashes = {key_hash(n) for n in names}
    if len(hashes) != 1 or any(len(n) != 16 for n in names):
        raise SystemExit("bench/crafted.cpp: its names do not share one hash")
