"""Generates the inputs, runs our hosts, the peers and the limit of the machine in turn, checks every output and prints a
table. See bench/run."""

import argparse
import filecmp
import hashlib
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
SECTOR = 2048
VIDEO_CD_PACK = 2324
# The volume descriptors of UDF lie in the first sectors; the identifier of the volume set begins with a time stamp,
# which is all that two runs on the same folder may differ in.
UDF_DESCRIPTOR_AREA = 512 * SECTOR
UDF_PRIMARY_VOLUME_DESCRIPTOR = b"\x01\x00"


@dataclass
class Figures:
    seconds: float
    mebibytes: float

    def __str__(self):
        return f"{self.seconds:.2f} s, {self.mebibytes:.0f} MiB"


@dataclass
class Contender:
    command: str
    check: callable = lambda: None  # after every run


def shell(command, **options):
    done = subprocess.run(["bash", "-o", "pipefail", "-c", command], capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"{command}\n{done.stdout}{done.stderr}")
    return done.stdout


def clear_output():
    shutil.rmtree("out", ignore_errors=True)
    os.mkdir("out")


def run_once(contender, prepare):
    prepare()
    start = time.perf_counter()
    shell(f"/usr/bin/time -f %M -o peak bash -o pipefail -c {shlex.quote(contender.command)}")
    figures = Figures(time.perf_counter() - start, int(Path("peak").read_text()) / KIB)
    contender.check()
    return figures


def measure(contenders, prepare=clear_output):
    """The medians of every contender. Each has one run to warm up; then they take turns, so that a busy moment of the
    machine hits them all."""
    runs = {name: [] for name in contenders}
    for contender in contenders.values():
        run_once(contender, prepare)
    for _ in range(arguments.rounds):
        for name, contender in contenders.items():
            runs[name].append(run_once(contender, prepare))
    return {
        name: Figures(statistics.median(f.seconds for f in figures), statistics.median(f.mebibytes for f in figures))
        for name, figures in runs.items()
    }


def report(work, figures, limit):
    ours = figures.pop("Kodeon")
    bound = figures.pop(limit)
    others = "; ".join(f"{name} {other}" for name, other in figures.items()) or "none"
    fastest = f"{ours.seconds / min(other.seconds for other in figures.values()):.3f}" if figures else ""
    print(f"| {work} | {limit} {bound.seconds:.2f} s | {ours} | {ours.seconds / bound.seconds:.2f} | {others} | {fastest} |",
          flush=True)


# ---- What ours must equal


def image_digest(path):
    """The image's bytes, but for the time stamp in its UDF primary volume descriptors."""
    digest = hashlib.sha256()
    with open(path, "rb") as image:
        head = bytearray(image.read(UDF_DESCRIPTOR_AREA))
        for at in range(0, len(head), SECTOR):
            if head[at : at + 2] == UDF_PRIMARY_VOLUME_DESCRIPTOR:
                head[at : at + SECTOR] = bytes(SECTOR)
        digest.update(head)
        while piece := image.read(16 * MIB):
            digest.update(piece)
    return digest.hexdigest()


def same_as_baseline(command, image, check_once):
    """A check that the image equals the one that the baseline's build makes of the same input, which must pass
    `check_once`."""
    clear_output()
    shell(f"{arguments.baseline}/{command}")
    check_once()
    expected = image_digest(image)

    def check():
        if image_digest(image) != expected:
            sys.exit(f"{command} gives other bytes than the baseline")

    return check


# ---- Data discs


def generate(names, size_of, root="in"):
    shutil.rmtree(root, ignore_errors=True)
    numbers = random.Random(1)
    for name in names:
        path = Path(root, name)
        path.parent.mkdir(parents=True, exist_ok=True)
        size = size_of(numbers)
        with path.open("wb") as file:
            for done in range(0, size, MIB):
                file.write(numbers.randbytes(min(MIB, size - done)))


def generate_small_files(count, root="in"):
    generate((f"folder{i // 100:04}/file{i:06}.dat" for i in range(count)), lambda n: n.randint(KIB, 8 * KIB), root)


def image_holds(folder, file_systems):
    def check():
        for file_system in file_systems:
            shell(f"7zz x -t{file_system} -oout/tree out/disc.iso && diff -r {folder} out/tree && rm -r out/tree")

    return check


TAR = "tar (the limit)"


def ours_on(folder, extract=True):
    command = f"bench_host image out/disc.iso {folder}"
    check_once = image_holds(folder, ("udf", "iso")) if extract else lambda: None
    return Contender(command, same_as_baseline(command, "out/disc.iso", check_once))


def data_contenders(peers, folder="in"):
    commands = {
        "genisoimage": f"genisoimage -quiet -J -udf -o out/disc.iso {folder}",
        "xorriso": f"xorriso -as mkisofs -quiet --norock -J -o out/disc.iso {folder}",
    }
    file_systems = {"genisoimage": ("udf", "iso"), "xorriso": ("iso",)}
    contenders = {"Kodeon": ours_on(folder), TAR: Contender(f"tar cf - {folder} | cat >/dev/null")}
    return {**contenders, **{peer: Contender(commands[peer], image_holds(folder, file_systems[peer])) for peer in peers}}


def small_files():
    generate_small_files(100_000)
    report("100,000 files of 1 to 8 KiB in 1,000 folders", measure(data_contenders(("genisoimage", "xorriso"))), TAR)


def similar_names():
    # A disk's hashed directory lists its names in no order; a RAM disk lists them as they were made.
    numbers = random.Random(1).sample(range(50_000), 50_000)
    generate((f"holiday photograph {i:06}.jpeg" for i in numbers), lambda _: 100)
    # genisoimage gives up: it has only 46,656 short names for one stem.
    report("50,000 similar names in one folder", measure(data_contenders(("xorriso",))), TAR)


def large_files():
    generate((f"large{i}.bin" for i in range(4)), lambda _: 256 * MIB)
    cat = Contender("cat in/* >out/cat.bin", lambda: Path("out/cat.bin").stat().st_size == 4 * 256 * MIB or sys.exit("cat"))
    contenders = data_contenders(("genisoimage", "xorriso"))
    del contenders[TAR]
    report("four files of 256 MiB", measure({"cat into a file": cat, **contenders}), "cat into a file")


def scaling(count, work):
    """Many files against 100,000, in one run."""
    generate_small_files(100_000, "in")
    generate_small_files(count, "many")
    # The extracted tree of the larger folder would not fit beside it on the RAM disk: its image is compared with the
    # baseline's alone.
    figures = measure({"Kodeon": ours_on("many", extract=False), "Kodeon on 100,000 files": ours_on("in")})
    shutil.rmtree("many")
    ours, base = figures["Kodeon"], figures["Kodeon on 100,000 files"]
    print(f"| {work} | Kodeon on 100,000 files {base} | {ours} | {ours.seconds / base.seconds:.2f} | | |", flush=True)


def four_hundred_thousand():
    scaling(400_000, "400,000 files")


def a_million():
    scaling(1_000_000, "1,000,000 files")


def session_import():
    generate_small_files(100_000)
    clear_output()
    shell("bench_host record out/first.img in")
    figures = measure(
        {
            # The host itself looks for the last file.
            "Kodeon": Contender(r"bench_host import out/first.img 'folder0999\file099999.dat'"),
            "Kodeon writing it": Contender("bench_host record out/second.img in"),
        },
        prepare=lambda: Path("out/second.img").unlink(missing_ok=True),
    )
    ours, base = figures["Kodeon"], figures["Kodeon writing it"]
    print(f"| importing a session of 100,000 files | Kodeon writing it {base} | {ours} | {ours.seconds / base.seconds:.2f} | | |",
          flush=True)


# ---- Video discs


def encode(options):
    """Ten minutes, made of one piece repeated; the noise makes the encoder use its whole bit rate."""
    shutil.rmtree("in", ignore_errors=True)
    shell(
        "ffmpeg -y -f lavfi -i testsrc2=size=720x576:rate=25,noise=alls=30:allf=t -f lavfi -i sine"
        f" -t 30 -ac 2 {options} piece.mpg && ffmpeg -y -stream_loop 19 -i piece.mpg {options} -c copy film.mpg"
    )
    return f"a 10-minute, {Path('film.mpg').stat().st_size / 1e6:.0f} MB stream"


CP = "cp of the stream"


def copy_of_stream():
    return Contender("cp film.mpg out/film.mpg", lambda: filecmp.cmp("film.mpg", "out/film.mpg", shallow=False) or sys.exit("cp"))


def dvd_holds_film(unchanged):
    """dvdauthor remultiplexes the film; we keep its packs as they are."""

    def check():
        shell("7zz x -tudf -oout/tree out/disc.iso")
        title, film = Path("out/tree/VIDEO_TS/VTS_01_1.VOB"), Path("film.mpg")
        if unchanged:
            streams = [shell(f"ffmpeg -i {path} -c copy -f streamhash -") for path in (film, title)]
            held = streams[0] == streams[1]
        else:
            held = title.stat().st_size >= film.stat().st_size
        if not held or not filecmp.cmp("out/tree/VIDEO_TS/VTS_01_0.IFO", "out/tree/VIDEO_TS/VTS_01_0.BUP"):
            sys.exit("the DVD does not hold the film")
        shutil.rmtree("out/tree")

    return check


def dvd_video():
    stream = encode("-target pal-dvd")
    peer = (
        "export VIDEO_FORMAT=PAL; dvdauthor -o out/dvd -t film.mpg && dvdauthor -o out/dvd -T"
        " && genisoimage -quiet -dvd-video -o out/disc.iso out/dvd"
    )
    contenders = {
        "Kodeon": Contender("author_dvd out/disc.iso film.mpg", dvd_holds_film(unchanged=True)),
        CP: copy_of_stream(),
        "dvdauthor and genisoimage": Contender(peer, dvd_holds_film(unchanged=False)),
    }
    report(f"DVD-Video from {stream}", measure(contenders), CP)


def video_cd_holds_film(disc):
    def check():
        film, image, position = Path("film.mpg").read_bytes(), Path(disc).read_bytes(), 0
        for start in range(0, len(film), VIDEO_CD_PACK):
            pack = film[start : start + VIDEO_CD_PACK]
            if any(pack) and (position := image.find(pack, position)) < 0:
                sys.exit(f"{disc} lacks the pack at byte {start}")

    return check


def video_cd():
    stream = encode("-target pal-vcd")
    contenders = {
        "Kodeon": Contender("bench_host video-cd out/disc.img film.mpg", video_cd_holds_film("out/disc.img")),
        CP: copy_of_stream(),
        "vcdimager": Contender("vcdimager -c out/disc.cue -b out/disc.bin film.mpg", video_cd_holds_film("out/disc.bin")),
    }
    # vcdimager writes sectors of 2,352 bytes with sync, header and error codes; the image recorder keeps 2,336 bytes
    # a sector, subheader and user data, as a drive takes them.
    report(f"Video CD from {stream} (vcdimager adds 16 bytes a sector and their error codes)", measure(contenders), CP)


WORKS = {
    w.__name__: w
    for w in (small_files, similar_names, large_files, four_hundred_thousand, a_million, session_import, dvd_video, video_cd)
}

parser = argparse.ArgumentParser(prog="bench/run")
parser.add_argument("--programs", type=Path, required=True, help=argparse.SUPPRESS)
parser.add_argument("--baseline", type=Path, required=True, help=argparse.SUPPRESS)
parser.add_argument("--rounds", type=int, default=3)
parser.add_argument("--place", default="/dev/shm", help="where inputs and outputs go (default: %(default)s)")
parser.add_argument("works", nargs="*", metavar="WORK", help=f"any of {', '.join(WORKS)}; all by default")
arguments = parser.parse_args()
arguments.baseline = arguments.baseline.resolve()

os.environ["PATH"] = f"{arguments.programs.resolve()}{os.pathsep}{os.environ['PATH']}"
with tempfile.TemporaryDirectory(dir=arguments.place) as place:
    os.chdir(place)
    os.environ.update(TMPDIR=place, XDG_CONFIG_HOME=place)
    print("| work | the limit | Kodeon | Kodeon / limit | against | Kodeon / fastest peer |\n|---|---|---|---|---|---|")
    for work in arguments.works or WORKS:
        WORKS[work]()
