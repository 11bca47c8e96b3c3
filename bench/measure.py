"""Generates the inputs, runs our hosts and the peers in turn, checks our output and prints a table. See bench/run."""

import argparse
import filecmp
import os
import random
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

KIB = 1024
MIB = 1024 * KIB
VIDEO_CD_PACK = 2324


@dataclass
class Figures:
    seconds: float
    mebibytes: float

    def __str__(self):
        return f"{self.seconds:.2f} s, {self.mebibytes:.0f} MiB"


def shell(command, **options):
    done = subprocess.run(command, shell=True, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"{command}\n{done.stdout}{done.stderr}")
    return done.stdout


def clear_output():
    shutil.rmtree("out", ignore_errors=True)
    os.mkdir("out")


def run_once(command, prepare):
    prepare()
    start = time.perf_counter()
    shell(f"/usr/bin/time -f %M -o peak sh -c {shlex.quote(command)}")
    return Figures(time.perf_counter() - start, int(Path("peak").read_text()) / KIB)


def measure(ours, check, peers, prepare=clear_output):
    """The medians of every contender. They take turns, so that a busy moment of the machine hits them all."""
    commands = {"Kodeon": ours, **peers}
    runs = {name: [] for name in commands}
    run_once(ours, prepare)
    check()
    for _ in range(arguments.rounds):
        for name, command in commands.items():
            runs[name].append(run_once(command, prepare))
    return {
        name: Figures(statistics.median(f.seconds for f in figures), statistics.median(f.mebibytes for f in figures))
        for name, figures in runs.items()
    }


def report(work, figures):
    ours = figures.pop("Kodeon")
    others = "; ".join(f"{name} {other}" for name, other in figures.items())
    ratio = ours.seconds / min(other.seconds for other in figures.values())
    print(f"| {work} | {ours} | {others} | {ratio:.3f} |", flush=True)


# ---- Data discs


def generate(names, size_of):
    shutil.rmtree("in", ignore_errors=True)
    numbers = random.Random(1)
    for name in names:
        path = Path("in", name)
        path.parent.mkdir(parents=True, exist_ok=True)
        size = size_of(numbers)
        with path.open("wb") as file:
            for done in range(0, size, MIB):
                file.write(numbers.randbytes(min(MIB, size - done)))


def generate_small_files(count):
    generate((f"folder{i // 100:04}/file{i:06}.dat" for i in range(count)), lambda n: n.randint(KIB, 8 * KIB))


def check_image():
    for file_system in ("udf", "iso"):
        shell(f"7zz x -t{file_system} -oout/tree out/disc.iso && diff -r in out/tree && rm -r out/tree")


DATA_PEERS = {
    "genisoimage": "genisoimage -quiet -J -udf -o out/disc.iso in",
    "xorriso": "xorriso -as mkisofs -quiet -J -o out/disc.iso in",
}


def measure_image(peers):
    return measure("make_image in out/disc.iso", check_image, peers)


def small_files():
    generate_small_files(100_000)
    report("100,000 files of 1 to 8 KiB in 1,000 folders", measure_image(DATA_PEERS))


def similar_names():
    # A disk's hashed directory lists its names in no order; a RAM disk lists them as they were made.
    numbers = random.Random(1).sample(range(50_000), 50_000)
    generate((f"holiday photograph {i:06}.jpeg" for i in numbers), lambda _: 100)
    # genisoimage gives up: it has only 46,656 short names for one stem.
    report("50,000 similar names in one folder", measure_image({"xorriso": DATA_PEERS["xorriso"]}))


def large_files():
    generate((f"large{i}.bin" for i in range(4)), lambda _: 256 * MIB)
    report("four files of 256 MiB", measure_image(DATA_PEERS))


def scaling():
    generate_small_files(100_000)
    fewer = measure_image({})["Kodeon"]
    generate_small_files(400_000)
    report("400,000 files", {**measure_image({}), "Kodeon on 100,000 files": fewer})


def session_import():
    generate_small_files(100_000)
    clear_output()
    shell("bench_host record out/first.img in")
    figures = measure(
        r"bench_host import out/first.img 'folder0999\file099999.dat'",
        lambda: None,  # the host itself looks for the last file
        {"Kodeon writing it": "bench_host record out/second.img in"},
        prepare=lambda: Path("out/second.img").unlink(missing_ok=True),
    )
    report("importing a session of 100,000 files", figures)


# ---- Video discs


def encode(options):
    """Ten minutes, made of one piece repeated; the noise makes the encoder use its whole bit rate."""
    shutil.rmtree("in", ignore_errors=True)
    shell(
        "ffmpeg -y -f lavfi -i testsrc2=size=720x576:rate=25,noise=alls=30:allf=t -f lavfi -i sine"
        f" -t 30 -ac 2 {options} piece.mpg && ffmpeg -y -stream_loop 19 -i piece.mpg {options} -c copy film.mpg"
    )
    return f"a 10-minute, {Path('film.mpg').stat().st_size / 1e6:.0f} MB stream"


def check_dvd():
    shell("7zz x -tudf -oout/tree out/disc.iso")
    streams = [shell(f"ffmpeg -i {path} -c copy -f streamhash -") for path in ("film.mpg", "out/tree/VIDEO_TS/VTS_01_1.VOB")]
    if streams[0] != streams[1] or not filecmp.cmp("out/tree/VIDEO_TS/VTS_01_0.IFO", "out/tree/VIDEO_TS/VTS_01_0.BUP"):
        sys.exit("the DVD does not hold the film")


def dvd_video():
    stream = encode("-target pal-dvd")
    peer = (
        "export VIDEO_FORMAT=PAL; dvdauthor -o out/dvd -t film.mpg && dvdauthor -o out/dvd -T"
        " && genisoimage -quiet -dvd-video -o out/disc.iso out/dvd"
    )
    report(f"DVD-Video from {stream}", measure("author_dvd out/disc.iso film.mpg", check_dvd, {"dvdauthor and genisoimage": peer}))


def check_video_cd():
    film, disc, position = Path("film.mpg").read_bytes(), Path("out/disc.img").read_bytes(), 0
    for start in range(0, len(film), VIDEO_CD_PACK):
        pack = film[start : start + VIDEO_CD_PACK]
        if any(pack) and (position := disc.find(pack, position)) < 0:
            sys.exit(f"the Video CD lacks the pack at byte {start}")


def video_cd():
    stream = encode("-target pal-vcd")
    peer = "vcdimager -c out/disc.cue -b out/disc.bin film.mpg"
    report(f"Video CD from {stream}", measure("bench_host video-cd out/disc.img film.mpg", check_video_cd, {"vcdimager": peer}))


WORKS = {w.__name__: w for w in (small_files, similar_names, large_files, scaling, session_import, dvd_video, video_cd)}

parser = argparse.ArgumentParser(prog="bench/run")
parser.add_argument("--programs", type=Path, required=True, help=argparse.SUPPRESS)
parser.add_argument("--rounds", type=int, default=5)
parser.add_argument("--place", default="/dev/shm", help="where inputs and outputs go (default: %(default)s)")
parser.add_argument("works", nargs="*", metavar="WORK", help=f"any of {', '.join(WORKS)}; all by default")
arguments = parser.parse_args()

os.environ["PATH"] = f"{arguments.programs.resolve()}{os.pathsep}{os.environ['PATH']}"
with tempfile.TemporaryDirectory(dir=arguments.place) as place:
    os.chdir(place)
    os.environ.update(TMPDIR=place, XDG_CONFIG_HOME=place)
    print("| work | Kodeon | against | time over the fastest |\n|---|---|---|---|")
    for work in arguments.works or WORKS:
        WORKS[work]()
