#!/usr/bin/env python3
"""Times korvix-asm on generated workloads against its floor and gpasm.

The floor (bench/listing_floor.c) does the file work of the job and nothing
else: it reads the source twice and writes a fresh file as large as the
listing korvix-asm wrote for it, renamed over the one of its previous run, as
korvix-asm does with its listing. wc -l and awk are timed for information.
The speed targets are checked from the numbers of the run.

Called by scripts/bench, which builds korvix-asm and the floor first. The wall
time is taken around the whole process from here, in the same way for every
tool (/bin/true included); CPU time and peak memory come from the process's
own resource usage (wait4).
"""

import argparse
import concurrent.futures
import datetime
import fnmatch
import hashlib
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time


GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "generate_workload.py")
TIME = "/usr/bin/time"
MB = 1_000_000
FLOOR_TARGET = 1.5                  # the 1 M-line job within this many times its floor
GPASM_TARGET = 20                   # ... and at least this many times gpasm's throughput
GPASM_LISTING_MAX_LINES = 100_000   # its listing mode takes time in the square of the length
# The pairs of workloads that the symbol and length targets compare.
SYMBOL_PAIR = ("lines1000000_sym0", "lines1000000_sym1900")
LENGTH_PAIR = ("lines1000000_sym20", "lines5000000_sym20")
GPASM_5M_SYMBOLS = 20               # gpasm at 5 M lines: one workload only, ~20 s a run
GPASM = ["gpasm", "-p", "sx28", "-r", "dec"]


class Workload:
    def __init__(self, name, lines, symbols, heavy=False, minimal=False):
        self.name = name
        self.lines = lines
        self.symbols = symbols
        self.heavy = heavy
        self.minimal = minimal
        self.path = None
        self.size = 0

    def generator_arguments(self):
        arguments = ["--symbols", str(self.symbols)]
        if not self.minimal:
            arguments += ["--lines", str(self.lines)]
        if self.heavy:
            arguments.append("--heavy")
        return arguments


def standard_workloads(quick):
    sizes = [10_000, 100_000, 1_000_000] + ([] if quick else [5_000_000])
    workloads = []
    for lines in sizes:
        for symbols in (0, 20, 1900):
            workloads.append(Workload("lines%d_sym%d" % (lines, symbols), lines, symbols))
    for lines in (100_000, 1_000_000):
        workloads.append(Workload("heavy%d_sym1900" % lines, lines, 1900, heavy=True))
    return workloads


def generator_digest():
    with open(GENERATOR, "rb") as source:
        return hashlib.sha256(source.read()).hexdigest()


def generate_one(path, arguments):
    subprocess.run([sys.executable, GENERATOR, path] + arguments, check=True)


def prepare_workloads(workloads, directory):
    """Writes the workloads that are missing or were written by another
    version of the generator, several at once."""
    os.makedirs(directory, exist_ok=True)
    digest = generator_digest()
    pending = []
    for workload in workloads:
        workload.path = os.path.join(directory, workload.name + ".asm")
        stamp_path = workload.path + ".stamp"
        stamp = digest + " " + " ".join(workload.generator_arguments())
        current = None
        if os.path.exists(workload.path) and os.path.exists(stamp_path):
            with open(stamp_path) as stamp_file:
                current = stamp_file.read()
        if current != stamp:
            pending.append((workload, stamp_path, stamp))
    if pending:
        print("generating %d workload(s) ..." % len(pending), file=sys.stderr, flush=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            jobs = [pool.submit(generate_one, w.path, w.generator_arguments()) for w, _, _ in pending]
            for job in jobs:
                job.result()
        for _, stamp_path, stamp in pending:
            with open(stamp_path, "w") as stamp_file:
                stamp_file.write(stamp)
    for workload in workloads:
        workload.size = os.path.getsize(workload.path)
        if workload.minimal:
            with open(workload.path, "rb") as text:
                workload.lines = text.read().count(b"\r\n")


class Measurement:
    def __init__(self):
        self.wall = []
        self.cpu = []
        self.peak_kb = []

    def median(self):
        return statistics.median(self.wall)

    def median_cpu(self):
        return statistics.median(self.cpu)

    def peak_bytes(self):
        return max(self.peak_kb) * 1024


def run_once(command, cwd, capture=False):
    """Runs one process: wall seconds, user + system seconds, exit status and,
    when asked, its output. The process is waited for with wait4, whose
    resource usage gives the CPU time, so that nothing stands between the
    timer and the process: a wrapper such as /usr/bin/time adds a process of
    its own to every timing."""
    start = time.perf_counter_ns()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                               stderr=subprocess.STDOUT if capture else subprocess.DEVNULL)
    text = process.stdout.read().decode("latin-1") if capture else ""
    _, wait_status, usage = os.wait4(process.pid, 0)
    wall = (time.perf_counter_ns() - start) / 1e9
    if capture:
        process.stdout.close()
    status = os.waitstatus_to_exitcode(wait_status)
    process.returncode = status  # already waited for: Popen must not wait again
    return wall, usage.ru_utime + usage.ru_stime, status, text


def peak_memory_kib(command, cwd, report_file):
    """The maximum resident set size of one run, from /usr/bin/time -v: the
    resource usage of a process started from here would also count the
    memory of this Python process it was forked from."""
    subprocess.run([TIME, "-v", "-o", report_file] + command, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report_file) as report:
        for line in report:
            if line.strip().startswith("Maximum resident set size"):
                return int(line.rsplit(":", 1)[1])
    return 0


class Tool:
    """One way of processing a workload: a command line in its own folder, so
    that the output files of different tools never meet."""

    def __init__(self, name, folder, command_for, accepts=None, warm_up=True, before_run=None):
        self.name = name
        self.folder = folder
        self.command_for = command_for
        self.accepts = accepts or (lambda status, text: status == 0)
        self.warm_up = warm_up
        # Called with the workload before every run, untimed.
        self.before_run = before_run or (lambda workload: None)


def link_into(folder, workload):
    """The workload under its name in the tool's folder. Made once: a link
    made afresh before every run would put directory updates into the
    timings of the tools that use links, and not of the others."""
    os.makedirs(folder, exist_ok=True)
    link = os.path.join(folder, workload.name + ".asm")
    if os.path.islink(link) and os.readlink(link) == workload.path:
        return link
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(workload.path, link)
    return link


def gpasm_wrapper(folder, workload):
    """gpasm's fastest mode: the workload INCLUDEd under NOLIST, then END."""
    os.makedirs(folder, exist_ok=True)
    wrapper = os.path.join(folder, workload.name + ".asm")
    with open(wrapper, "wb") as out:
        out.write(b'        NOLIST\r\n        INCLUDE "%s"\r\n        END\r\n' % workload.path.encode())
    return wrapper


def gpasm_accepts(status, text):
    return status == 0 and "Error[" not in text


def listing_path(work, workload):
    """The listing of korvix-asm's last run on the workload."""
    return os.path.join(work, "korvix", workload.name + ".lst")


def make_tools(korvix, floor, work):
    def korvix_command(workload):
        return [korvix, link_into(os.path.join(work, "korvix"), workload)]

    def floor_command(workload):
        # In korvix-asm's folder, where its listing goes, under a name of its
        # own; as many bytes as korvix-asm's listing of the workload has, taken
        # (untimed) from the listing of its run before this one.
        folder = os.path.join(work, "korvix")
        listing = listing_path(work, workload)
        if not os.path.exists(listing):
            raise SystemExit("the floor of %s needs korvix-asm's listing of it: time korvix-asm first" % workload.name)
        return [floor, link_into(folder, workload), os.path.join(folder, workload.name + ".floor.lst"),
                str(os.path.getsize(listing))]

    def gpasm_nolist_command(workload):
        return GPASM + [gpasm_wrapper(os.path.join(work, "gpasm-nolist"), workload)]

    def gpasm_listing_command(workload):
        return GPASM + [link_into(os.path.join(work, "gpasm-listing"), workload)]

    return {
        "korvix-asm": Tool("korvix-asm", os.path.join(work, "korvix"), korvix_command),
        "floor": Tool("floor", os.path.join(work, "korvix"), floor_command),
        "gpasm NOLIST": Tool("gpasm NOLIST", os.path.join(work, "gpasm-nolist"), gpasm_nolist_command,
                             gpasm_accepts),
        "gpasm listing": Tool("gpasm listing", os.path.join(work, "gpasm-listing"), gpasm_listing_command,
                              gpasm_accepts),
        "wc -l": Tool("wc -l", work, lambda w: ["wc", "-l", w.path]),
        "awk": Tool("awk", work, lambda w: ["awk", "{n++} END {print n}", w.path]),
    }


def first_build_tool(korvix, work):
    """korvix-asm in a folder of its own whose outputs are removed before every run."""
    folder = os.path.join(work, "korvix-first-build")

    def remove_outputs(workload):
        for extension in (".lst", ".hex"):
            path = os.path.join(folder, workload.name + extension)
            if os.path.exists(path):
                os.remove(path)

    return Tool("korvix-asm, first build", folder, lambda w: [korvix, link_into(folder, w)],
                before_run=remove_outputs)


def tools_for(workload, tools, skipped):
    """The tools for a workload, in the order of each round of runs:
    korvix-asm first (the floor takes the size of its listing), the floor
    right after it, so that the phase of the machine changes little between
    the runs that the floor target compares, then awk and wc -l; gpasm's
    seconds-long runs come last."""
    chosen = [tools["korvix-asm"], tools["floor"], tools["awk"], tools["wc -l"]]
    if workload.lines >= 5_000_000 and workload.symbols != GPASM_5M_SYMBOLS:
        skipped.append((workload.name, "gpasm NOLIST", "5 M lines: only the %d-symbol workload" % GPASM_5M_SYMBOLS))
    else:
        chosen.append(tools["gpasm NOLIST"])
    if workload.lines <= GPASM_LISTING_MAX_LINES:
        chosen.append(tools["gpasm listing"])
    else:
        skipped.append((workload.name, "gpasm listing", "above 100 k lines (quadratic)"))
    return chosen


def runs_for(lines, scale):
    base = 9 if lines <= 10_000 else 5 if lines <= 1_000_000 else 3
    return max(1, round(base * scale))


def settle():
    """Writes out what earlier runs left in the page cache (a 5 M-line job
    leaves a quarter of a gigabyte of listing), so that the system does not
    do that work during the timings that follow."""
    os.sync()


def measure(workload, tools, runs, settle_runs):
    """Interleaves the tools run by run, so that a slow phase of the machine
    falls on all of them alike; one untimed warm-up run each first.
    settle_runs: the page cache written out before every timed run too."""
    settle()
    results = {tool.name: Measurement() for tool in tools}
    for tool in tools:
        if tool.warm_up:
            _, _, status, text = run_once(tool.command_for(workload), tool.folder, capture=True)
            if not tool.accepts(status, text):
                raise SystemExit("%s rejected %s (status %d):\n%s" % (tool.name, workload.name, status, text[:2000]))
        report_file = os.path.join(tool.folder, "peak-memory.txt")
        results[tool.name].peak_kb.append(peak_memory_kib(tool.command_for(workload), tool.folder, report_file))
    for _ in range(runs):
        for tool in tools:
            timed_run(tool, workload, results[tool.name], settle_runs)
    return results


def timed_run(tool, workload, measurement, settle_first):
    """One timed run of the tool on the workload, added to the measurement;
    settle_first: the page cache written out first (untimed)."""
    tool.before_run(workload)
    if settle_first:
        settle()
    wall, cpu, status, _ = run_once(tool.command_for(workload), tool.folder)
    if not tool.accepts(status, ""):
        raise SystemExit("%s failed on %s (status %d)" % (tool.name, workload.name, status))
    measurement.wall.append(wall)
    measurement.cpu.append(cpu)


def compare_words(workload, work):
    """The two assemblers must place the same words: srec_cmp ignores how the
    records are laid out."""
    ours = os.path.join(work, "korvix", workload.name + ".hex")
    theirs = os.path.join(work, "gpasm-nolist", workload.name + ".hex")
    result = subprocess.run(["srec_cmp", ours, "-Intel", theirs, "-Intel"], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("korvix-asm and gpasm place different words for %s:\n%s" % (workload.name, result.stdout))


def seconds(value):
    if value >= 1:
        return "%.3f s" % value
    return "%.2f ms" % (value * 1000)


def rate(value):
    if value >= 1e6:
        return "%.2f M" % (value / 1e6)
    return "%.0f k" % (value / 1e3)


def gpasm_version():
    result = subprocess.run(["gpasm", "-v"], capture_output=True, text=True)
    words = (result.stdout + result.stderr).split()
    return words[0] if words else "(version unknown)"


def source_version():
    """The commit being timed, and whether the core differs from it."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    head = subprocess.run(["git", "-C", root, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
    dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--", "src"], capture_output=True, text=True)
    if head.returncode != 0:
        return "(not a git checkout)"
    return head.stdout.strip() + (" with uncommitted changes in src/" if dirty.stdout.strip() else "")


def machine_description():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo") as info:
            for line in info:
                if line.startswith("MemTotal:"):
                    memory = "%.1f GiB" % (int(line.split()[1]) / 1024 / 1024)
    except OSError:
        pass
    return "%s, %d logical CPUs, %s memory, %s" % (model, os.cpu_count() or 0, memory, platform.platform())


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvix", required=True, help="the korvix-asm binary to time")
    parser.add_argument("--floor", required=True, help="the listing_floor binary (bench/listing_floor.c)")
    parser.add_argument("--work", required=True, help="folder for workloads and output files")
    parser.add_argument("--quick", action="store_true", help="skip the 5 M-line workloads")
    parser.add_argument("--runs-scale", type=float, default=1.0, help="scale the number of timed runs")
    parser.add_argument("--only", help="time only the workloads whose names match this pattern (fnmatch)")
    parser.add_argument("--no-settle-runs", action="store_true",
                        help="do not write out the page cache before every timed run of the workloads")
    args = parser.parse_args(argv)
    # The workload groups settle before every timed run, unless told not
    # to. Without it, one run pays for writing out the files of the run
    # before it, whichever tool that was: korvix-asm's fsync of its HEX file
    # commits the journal, and in ext4's ordered mode that waits for the data
    # of every file given its blocks since the last commit, such as the
    # listing-sized file of the floor's run just before (its blocks are given
    # at its rename over the earlier one). On this machine that fsync took 80
    # to 100 ms at 1 M lines after a floor run, under 1 ms after a korvix-asm
    # run. Settled, every run starts as a run of an edit loop does, seconds
    # after the one before. The process-start windows do not settle between
    # runs: their files are small and there the fsync cost the same either way.
    settle_runs = not args.no_settle_runs

    for program in ("gpasm", "srec_cmp", "awk", "wc", TIME):
        if shutil.which(program) is None:
            raise SystemExit("missing %s (scripts/bootstrap installs it)" % program)
    korvix = os.path.abspath(args.korvix)
    floor = os.path.abspath(args.floor)
    for program in (korvix, floor):
        if not os.access(program, os.X_OK):
            raise SystemExit("cannot run %s (scripts/bench builds it)" % program)
    work = os.path.abspath(args.work)
    workload_dir = os.path.join(work, "workloads")

    started = time.time()
    workloads = standard_workloads(args.quick)
    if args.only:
        workloads = [w for w in workloads if fnmatch.fnmatchcase(w.name, args.only)]
    empty = Workload("empty", 0, 0, minimal=True)
    full = Workload("full2048_sym1900", 0, 1900, heavy=True, minimal=True)
    prepare_workloads(workloads + [full], workload_dir)
    empty.path = os.path.join(workload_dir, "empty.asm")
    open(empty.path, "wb").close()
    empty.size = 0

    tools = make_tools(korvix, floor, work)
    skipped = []
    table = []
    for workload in workloads:
        chosen = tools_for(workload, tools, skipped)
        print("timing %s ..." % workload.name, file=sys.stderr, flush=True)
        results = measure(workload, chosen, runs_for(workload.lines, args.runs_scale), settle_runs)
        if workload.lines <= 10_000:
            compare_words(workload, work)
        table.append((workload, results, os.path.getsize(listing_path(work, workload))))

    # Two targets compare two workloads each: each pair is timed again side
    # by side, run by run, so that both of a pair see the same phase of the
    # machine. In their groups the 5 M-line runs also lie between gpasm's
    # 25-second runs of 1.5 GB, which slow the korvix-asm runs after them.
    side_by_side = {}
    for names in (SYMBOL_PAIR, LENGTH_PAIR):
        pair = [w for w in workloads if w.name in names]
        if len(pair) == 2:
            print("timing %s and %s side by side ..." % names, file=sys.stderr, flush=True)
            side_by_side[names] = measure_side_by_side(pair, tools["korvix-asm"], max(3, round(5 * args.runs_scale)),
                                                       settle_runs)

    # Process start and a whole small job, each interleaved with a process
    # that does nothing, which is their floor.
    print("timing process start ...", file=sys.stderr, flush=True)
    startup_runs = max(5, round(41 * args.runs_scale))
    true_tool = Tool("/bin/true", work, lambda w: ["/bin/true"])
    # Rows: name, measurement, floor, whether a target judges the row.
    startup = []
    empty_results = measure(empty, [true_tool, tools["korvix-asm"]], startup_runs, False)
    startup.append(("/bin/true", empty_results["/bin/true"], empty_results["/bin/true"], False))
    startup.append(("korvix-asm, empty source", empty_results["korvix-asm"], empty_results["/bin/true"], True))
    # gpasm in a window of its own: run between the runs of korvix-asm, its
    # 40 ms would leave the processor's caches cold for them, which an edit
    # loop that runs one assembler does not do.
    # In the same window, the same job as a first build: its earlier listing
    # and HEX file removed before each run (untimed). The difference is what
    # renaming over them costs the file system: freeing the blocks of the
    # files replaced.
    first_build = first_build_tool(korvix, work)
    full_results = measure(full, [true_tool, tools["korvix-asm"], first_build], startup_runs, False)
    startup.append(("korvix-asm, %d lines: 2,048 words, 1,900 symbols" % full.lines, full_results["korvix-asm"],
                    full_results["/bin/true"], True))
    startup.append(("korvix-asm, the same program, no earlier listing or HEX file", full_results[first_build.name],
                    full_results["/bin/true"], False))
    gpasm_results = measure(full, [true_tool, tools["gpasm NOLIST"]], startup_runs, False)
    compare_words(full, work)
    startup.append(("gpasm NOLIST, the same program", gpasm_results["gpasm NOLIST"], gpasm_results["/bin/true"],
                    False))

    report(table, skipped, startup, side_by_side, args, time.time() - started)
    return 0


def measure_side_by_side(workloads, tool, runs, settle_runs):
    """One tool on several workloads, the workloads interleaved run by run."""
    settle()
    results = {w.name: Measurement() for w in workloads}
    for _ in range(runs):
        for workload in workloads:
            timed_run(tool, workload, results[workload.name], settle_runs)
    return results


def find(table, name):
    for workload, results, listing_bytes in table:
        if workload.name == name:
            return workload, results, listing_bytes
    return None, None, 0


def report(table, skipped, startup, side_by_side, args, elapsed):
    out = []
    out.append("Whole-program benchmark, %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"))
    out.append("Machine: %s" % machine_description())
    out.append("Source: %s" % source_version())
    out.append("korvix-asm: full job (listing and HEX file); floor: bench/listing_floor (the source read twice,"
               " a fresh file of the listing's size written and renamed over the earlier one); gpasm %s;"
               " awk is %s" % (gpasm_version(), os.path.realpath(shutil.which("awk"))))
    out.append("Median wall time of the timed runs after one warm-up run each (CPU: median user + system time,"
               " 10 ms steps); peak = largest maximum RSS; MB = 10^6 bytes.")
    out.append("Page cache written out (sync, untimed) before each group of runs%s." % (
        " only (--no-settle-runs)" if args.no_settle_runs else
        " and, in the workload groups and side by side, before every timed run"))
    out.append("")
    out.append("## Times")
    out.append("")
    out.append("| workload | lines | MB | tool | runs | median | CPU | lines/s | MB/s | peak MB |")
    out.append("|---|---:|---:|---|---:|---:|---:|---:|---:|---:|")
    for workload, results, _ in table:
        for tool, m in results.items():
            t = m.median()
            out.append("| %s | %d | %.1f | %s | %d | %s | %.2f s | %s | %.1f | %.1f |" % (
                workload.name, workload.lines, workload.size / MB, tool, len(m.wall), seconds(t), m.median_cpu(),
                rate(workload.lines / t), workload.size / MB / t, m.peak_bytes() / MB))
        for name, tool, reason in skipped:
            if name == workload.name:
                out.append("| %s | %d | %.1f | %s | – | skipped: %s | | | | |" % (
                    workload.name, workload.lines, workload.size / MB, tool, reason))
    out.append("")
    out.append("## Ratios")
    out.append("")
    out.append("Ratios of median wall times, measured in this run (below 1: korvix-asm is faster). The floor"
               " reads the source (MB) twice and writes a fresh file of the listing's size (listing MB);"
               " awk and wc -l read it once and are shown for information:")
    out.append("")
    out.append("| workload | MB | listing MB | korvix/floor | korvix/gpasm NOLIST | gpasm NOLIST throughput × |"
               " korvix/gpasm listing | korvix/awk | korvix/wc -l |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for workload, results, listing_bytes in table:
        k = results["korvix-asm"].median()

        def ratio(tool):
            return "%.3f" % (k / results[tool].median()) if tool in results else "–"

        multiple = "%.1f" % (results["gpasm NOLIST"].median() / k) if "gpasm NOLIST" in results else "–"
        out.append("| %s | %.1f | %.1f | %s | %s | %s | %s | %s | %s |" % (
            workload.name, workload.size / MB, listing_bytes / MB, ratio("floor"), ratio("gpasm NOLIST"), multiple,
            ratio("gpasm listing"), ratio("awk"), ratio("wc -l")))
    out.append("")
    out.append("## Process start")
    out.append("")
    out.append("Whole small jobs (%d runs each), each interleaved run by run with /bin/true; the floor is the"
               " median of those /bin/true runs:" % len(startup[0][1].wall))
    out.append("")
    out.append("| process | median | floor | minus floor | peak MB |")
    out.append("|---|---:|---:|---:|---:|")
    for name, m, floor, _ in startup:
        out.append("| %s | %.2f ms | %.2f ms | %+.2f ms | %.1f |" % (
            name, m.median() * 1000, floor.median() * 1000, (m.median() - floor.median()) * 1000,
            m.peak_bytes() / MB))
    if side_by_side:
        out.append("")
        out.append("## Side by side")
        out.append("")
        out.append("korvix-asm on the two workloads of a pair, interleaved run by run (the pairs for the symbol and"
                   " the length targets):")
        out.append("")
        out.append("| workload | runs | median | MB |")
        out.append("|---|---:|---:|---:|")
        for names, pair in side_by_side.items():
            for workload, _, _ in table:
                if workload.name in names:
                    m = pair[workload.name]
                    out.append("| %s | %d | %s | %.1f |" % (workload.name, len(m.wall), seconds(m.median()),
                                                            workload.size / MB))
    out.append("")
    out.append("## Targets")
    out.append("")
    for line in targets(table, startup, side_by_side, args):
        out.append(line)
    out.append("")
    out.append("(%.0f s for the whole benchmark)" % elapsed)
    print("\n".join(out))


def targets(table, startup, side_by_side, args):
    lines = []

    def verdict(name, met, detail):
        if met is None:
            lines.append("- SKIP %s: %s" % (name, detail))
        else:
            lines.append("- %s %s: %s" % ("PASS" if met else "MISS", name, detail))

    w1, r1, listing1 = find(table, "lines1000000_sym20")
    if r1:
        k = r1["korvix-asm"].median()
        f = r1["floor"].median()
        g = r1["gpasm NOLIST"].median()
        verdict("1 M lines within %g × the floor (source read twice, a fresh file of the listing's size)"
                % FLOOR_TARGET, k <= FLOOR_TARGET * f,
                "%.2f × (korvix %s, floor %s: %.1f MB read twice, %.1f MB written)" % (
                    k / f, seconds(k), seconds(f), w1.size / MB, listing1 / MB))
        verdict("1 M lines at least %d × gpasm's throughput (NOLIST)" % GPASM_TARGET, g / k >= GPASM_TARGET,
                "%.1f × (korvix %s, gpasm %s)" % (g / k, seconds(k), seconds(g)))
    else:
        verdict("1 M-line targets", None, "lines1000000_sym20 was not timed")

    if LENGTH_PAIR in side_by_side:
        k1 = side_by_side[LENGTH_PAIR]["lines1000000_sym20"].median()
        k5 = side_by_side[LENGTH_PAIR]["lines5000000_sym20"].median()
        verdict("5 M lines at most 5.5 × 1 M (side by side)", k5 <= 5.5 * k1,
                "%.2f × (%s against %s)" % (k5 / k1, seconds(k5), seconds(k1)))
    else:
        verdict("5 M lines at most 5.5 × 1 M", None, "5 M lines not timed" + (" (--quick)" if args.quick else ""))

    if SYMBOL_PAIR in side_by_side:
        symbol_pair = side_by_side[SYMBOL_PAIR]
        k0 = symbol_pair["lines1000000_sym0"].median()
        k19 = symbol_pair["lines1000000_sym1900"].median()
        verdict("1,900 symbols at most 1.2 × 0 symbols (1 M lines, side by side)", k19 <= 1.2 * k0,
                "%.2f × (%s against %s)" % (k19 / k0, seconds(k19), seconds(k0)))
    else:
        verdict("1,900 symbols at most 1.2 × 0 symbols", None, "the 1 M-line pair was not timed")

    worst = None
    for workload, results, _ in table:
        margin = results["korvix-asm"].peak_bytes() - workload.size
        if worst is None or margin > worst[0]:
            worst = (margin, workload)
    if worst:
        verdict("peak memory at most source size + 16 MB", worst[0] <= 16 * MB,
                "largest excess %.1f MB over the source (%s)" % (worst[0] / MB, worst[1].name))

    for name, m, floor, judged in startup:
        if judged:
            extra = m.median() - floor.median()
            verdict("%s within 2 ms of /bin/true" % name, extra <= 0.002, "%+.2f ms" % (extra * 1000))
    return lines


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
