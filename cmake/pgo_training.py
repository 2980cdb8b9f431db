#!/usr/bin/env python3
"""Runs the instrumented korvix-asm over a training set, so that its profile
records the paths real sources take: the examples, the end-to-end cases
(errors, warnings, INCLUDE, skipped regions, every line-end convention) and
generated programs. The generated ones are deliberately not the benchmark
workloads: the generator's text at other sizes and symbol counts.

    pgo_training.py KORVIX_ASM SOURCE_ROOT WORK_FOLDER

Every run is made in a copy under WORK_FOLDER, which is emptied first; exit
statuses are not judged (cases with errors are part of the training), but a
run the program did not finish (a signal) fails the training."""

import pathlib
import shutil
import subprocess
import sys

GENERATED = [
    # name, generator arguments
    ("mixed_30000", ["--lines", "30000", "--symbols", "300"]),
    ("heavy_6000", ["--lines", "6000", "--symbols", "700", "--heavy"]),
    ("program_900", ["--symbols", "900", "--heavy"]),
    ("plain_8000", ["--lines", "8000", "--symbols", "0"]),
]
# Each generated program is assembled twice: the first run creates the
# listing and HEX file, the second writes over them, as an edit loop does.
RUNS_PER_GENERATED = 2


def run(program, folder, source, extra=()):
    result = subprocess.run([program, *extra, source], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    if result.returncode < 0:
        raise SystemExit("pgo training: %s died of signal %d on %s" % (program, -result.returncode, source))


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    program, root, work = argv[1], pathlib.Path(argv[2]), pathlib.Path(argv[3])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    examples = work / "examples"
    shutil.copytree(root / "examples", examples)
    for source in sorted(examples.glob("*.asm")):
        run(program, examples, source.name)

    for case in sorted((root / "tests" / "cases").iterdir()):
        if not (case / "source.asm").is_file():
            continue
        copy = work / "cases" / case.name
        shutil.copytree(case, copy)
        run(program, copy, "source.asm")

    generated = work / "generated"
    generated.mkdir()
    for name, arguments in GENERATED:
        source = generated / (name + ".asm")
        subprocess.run([sys.executable, str(root / "bench" / "generate_workload.py"), str(source), *arguments],
                       check=True)
        for _ in range(RUNS_PER_GENERATED):
            run(program, generated, source.name)
    # The command line's other ways: a make rule, quiet, warnings as errors.
    run(program, examples, "blink.asm", ["-M"])
    run(program, examples, "warnings.asm", ["-q", "-Werror"])
    run(program, examples, "pages.asm", ["--page-jumps"])


if __name__ == "__main__":
    main(sys.argv)
