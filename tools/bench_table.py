#!/usr/bin/env python3
"""The benchmark table from one run of the benchmark programs.

    tools/bench_table.py run BUILD OUT [--core N] [--only a,b]
                         [--processes 5] [--repetitions 3] [--min-time 0.1]
        runs each program BUILD/bench/bench_<name>, pinned to one core
        (taskset), with its own default sizes, as several processes one after
        the other; each runs the benchmarks the table uses, each repeated, the
        repetitions of all of them in a random order (a benchmark and its
        baseline see the same drift of the machine), each for at least
        --min-time seconds unless the benchmark sets its own time. Writes
        OUT/<name>.<k>.json (Google Benchmark's JSON of process k) and
        OUT/<name>.log; a program that fails is named on standard error and
        the others go on.
    tools/bench_table.py table OUT [--write FILE]
        writes the markdown table from the JSON files in OUT: for each pair
        of a benchmark and its baseline (same program, same arguments) the
        two CPU times, their ratio, its spread, the cost per item and the
        date, and the counters that programs report as ratios themselves; to
        standard output, or into FILE between the lines
        "<!-- bench-table:begin ...-->" and "<!-- bench-table:end -->" (the
        whole file when it has no such lines), e.g. --write docs/benchmarks.md.
    tools/bench_table.py compare OUT OTHER [--within 0.2]
        the rows of two runs side by side: each ratio in OUT and in OTHER and
        how far OTHER's lies from OUT's; a row any of whose figures (ratio,
        the two times, the cost per item) lies further apart than the share
        given is marked with those figures, and the exit status is 1 when
        there are any.

The other work of a shared machine only ever adds time, so each side of a
row is timed by its least repetition over all processes, and the row's ratio
is the benchmark's least time over its baseline's; the spread is the lowest
and highest of the same ratio taken within each process (under one layout of
code and heap, which changes from process to process). Costs per item are
least values too. A counter a benchmark reports as its own ratio is the
median over processes of each process's median. Times are CPU times. A run of
one process (OUT/<name>.json) reads as such. The run's date is the JSON
context's date.
"""
import argparse
import glob
import json
import os
import re
import statistics
import subprocess
import sys

# program: [(what, benchmark, baseline)]; benchmark and baseline are name
# stems, matched with the same arguments ("/1000"). "counter:<name>" names a
# counter that the benchmark reports as a ratio (or a speed) itself;
# "counters:<a>/<b>" two counters the benchmark times both sides into in each
# repetition (the ratio of a to b); "<stem>@<counter>" compares that counter
# (seconds) of both.
PAIRS = {
    "anim_pose": [("pose update", "PoseUpdate", "FlatPoseUpdate")],
    "anim_update": [("500 animated models", "AnimUpdate", "PlainPoseLoop")],
    "audio_mix": [("the mixer, 16 voices", "BM_AudioMix", "counter:vs_plain"),
                  ("the mixer, times real time", "BM_AudioMix", "counter:realtime_x")],
    "camera_classify": [("camera classification", "BM_CameraUpdate", "BM_PlainLoopBaseline")],
    "chsm_tick": [("state machines ticked", "BM_ChsmTick", "counters:ns_per_instance/baseline_ns")],
    "containers": [("sorted table find", "BM_LutFind", "BM_MapFind"),
                   ("sorted table insert", "BM_LutInsert", "BM_MapInsert"),
                   ("vector push", "BM_VixVectorPushBack", "BM_StdVectorPushBack")],
    "d3d9": [("the device's frame", "BM_DeviceFrame", "BM_OpenGLFrame")],
    "d3dx9": [("half floats", "BM_FloatToHalfArray", "BM_FloatToHalfArray_Baseline"),
              ("half to float", "BM_HalfToFloatArray", "BM_HalfToFloatArray_Baseline"),
              ("DXT5", "BM_DecodeDxt5Surface", "BM_DecodeDxt5Surface_Baseline"),
              ("TGA", "BM_ReadTga", "BM_ReadTga_Baseline"),
              ("effect parse", "BM_ParseEffect", "BM_ParseEffect_Baseline")],
    "entity_draw": [("queuing model entities", "BM_QueueModelEntities", "BM_QueueModelEntitiesPlainLoop"),
                    ("emitters", "BM_EmitAndReap", "BM_EmitAndReapPlainLoop")],
    "event_road": [("an event through an entity", "BM_EventRoad_OwnClone", "BM_EventRoad_GenericClone")],
    "files": [("path parts", "BM_PathPartAccess", "BM_PathPartAccess_Baseline"),
              ("path text", "BM_PathSetText", "BM_PathSetText_Baseline"),
              ("absolute path", "BM_PathToAbsolute", "BM_PathToAbsolute_Baseline"),
              ("string appends", "BM_ResizableStringAppend", "BM_ResizableStringAppend_Baseline"),
              ("string reads", "BM_StringInputStreamRead", "BM_StringInputStreamRead_Baseline")],
    "font_drawtext": [("debug text, grid", "BM_DrawTextGrid", "BM_DrawText_Baseline"),
                      ("debug text, proportional", "BM_DrawTextProportional", "BM_DrawText_Baseline")],
    "font_text": [("glyph look-up", "BM_FindCharacter", "BM_FlatTableLookup")],
    "fx_param_binds": [("FX binds", "BM_BindsThroughTarget", "BM_BindsOnTheEffect")],
    "fxmat_passes": [("FX material passes", "BM_FxMaterialFrame", "BM_FxMaterialFrame_Baseline")],
    "game_startup": [("start-up to the first menu frame", "BM_GameStartup", "BM_BareWindowBaseline")],
    "game_viewport": [("one viewport frame", "BM_GameViewportFrame", "BM_RendererDirectBaseline")],
    "gfx_target_draws": [("draws through the target", "BM_FrameThroughTarget", "BM_FrameOnDevice")],
    "level_frame": [("a level's frame against its recorded calls replayed", "BM_GameFrame", "BM_ReplayFrame")],
    "level_load": [("1_1 warm start", "BM_Level11_StartToFirstFrame", "BM_Level11_Baseline@warm_total"),
                   ("1_1 cold start", "BM_Level11_StartToFirstFrame", "BM_Level11_Baseline@cold_total"),
                   ("stress level update frame", "BM_StressLevel_StartAndFrame", "BM_StressLevel_PlainLoopBaseline"),
                   ("stress level drawn frame", "BM_StressLevel_DrawnFrame", "BM_StressLevel_PlainDrawBaseline")],
    "lights": [("light gathering", "GatherEightLights", "GatherEightLights_Baseline"),
               ("light selection", "SelectLightsForAThousandDrawables", "SelectLightsForAThousandDrawables_Baseline")],
    "math": [("matrix products", "MatrixMultiply", "MatrixMultiplyScalarLoop"),
             ("transforms", "VectorTransform", "VectorTransformScalarLoop")],
    "model_load_draw": [("model load", "BM_LoadModel", "BM_ReadAndUploadToGl"),
                        ("skinned frame", "BM_SkinnedFrame", "BM_RigidFrame")],
    "motion_update": [("walkers", "MotionUpdateScene", "MotionUpdateBaseline")],
    "nav_walk": [("walking on the mesh", "NavWalk", "NavWalkBaseline")],
    "object_casts": [("cast miss", "BM_CastMiss", "BM_CastMiss_Baseline"),
                     ("downcast", "BM_DowncastFourLevels", "BM_DowncastFourLevels_Baseline"),
                     ("class look-up", "BM_FindClass", "BM_FindClass_Baseline")],
    "object_files": [("XML read", "BM_ReadXml", "BM_ParseTinyXml")],
    "particles": [("emitters' update", "BM_ParticleUpdate", "BM_ParticleUpdateBaseline"),
                  ("vertices drawn", "BM_ParticleDraw", "BM_ParticleVertexBaseline")],
    "radix_sort": [("radix sort", "BM_RadixRandom", "counters:sort_us/radix_us")],
    "render_callback_frame": [("callback draws", "BM_RendererCallbackFrame", "BM_PlainGlCallbackFrame")],
    "scene_update": [("a scene frame", "BM_SceneFrame", "BM_PlainArrayDoUpdate")],
    "script_chsm_update": [("scripted entities", "BM_ScriptChsmUpdate", "counters:ns_per_entity/baseline_ns")],
    "script_exec": [("a compiled statement", "BM_CompiledStatement", "BM_DirectInvoke")],
    "strings": [("string pool interning", "BM_StringPoolIntern", "BM_UnorderedSetIntern"),
                ("CRC", "BM_CrcHashMemory64MiB", "BM_Memcpy64MiB")],
    "system_timing": [("high-resolution seconds", "BM_GetHighResSeconds", "BM_GetHighResSeconds_Baseline"),
                      ("timer seconds", "BM_GetTimerSeconds", "BM_GetTimerSeconds_Baseline"),
                      ("performance items", "BM_PerformanceItemEnterExit", "BM_PerformanceItemEnterExit_Baseline")],
    "tolv_scene_update": [("game scene frame, its own cost over the entities' updates", "BM_TolvSceneFrame",
                           "counter:scene_vs_updates"),
                          ("the classification (world camera and selector) over the entities' updates",
                           "BM_Classification", "BM_EntityUpdates")],
    "world_contacts": [("world contacts", "BM_WorldControllerUpdate", "BM_PlainLoopBaseline")],
    "zones": [("frame zone", "BM_FrameZoneVsMalloc", "counter:speedup"),
              ("list zone", "BM_ListZoneVsMalloc", "counter:speedup")],
}

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def stems(program):
    """The benchmarks a program's rows use, or None when it has no rows."""
    if program not in PAIRS:
        return None
    used = set()
    for _, bench, baseline in PAIRS[program]:
        used.add(bench)
        if not baseline.startswith(("counter:", "counters:")):
            used.add(baseline.partition("@")[0])
    return sorted(used)


# Programs whose benchmarks must run in the order given (no interleaving),
# with the repetitions a process of each allows (None: as many as asked).
# d3d9's hand-written OpenGL frame changes the context behind the device's
# back, so it runs last; level_frame shows its levels in the order the game
# reaches them; level_load's first start is the process's cold start, and its
# baseline reads the files that start opened.
IN_ORDER = {"d3d9": None, "level_frame": None, "level_load": 1}


def run(args):
    os.makedirs(args.out, exist_ok=True)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="0")
    programs = sorted(glob.glob(os.path.join(args.build, "bench", "bench_*")))
    only = set(args.only.split(",")) if args.only else None
    failed = []
    for program in programs:
        name = os.path.basename(program)[len("bench_"):]
        if not os.access(program, os.X_OK) or (only is not None and name not in only):
            continue
        for old in glob.glob(os.path.join(args.out, name + ".json")) + glob.glob(
                os.path.join(args.out, name + ".*.json")):
            os.remove(old)
        command = ["taskset", "-c", str(args.core), program, "--benchmark_out_format=json",
                   "--benchmark_min_time=%g" % args.min_time]
        command.append("--benchmark_repetitions=%d" % (IN_ORDER.get(name) or args.repetitions))
        if name not in IN_ORDER:
            command.append("--benchmark_enable_random_interleaving=true")
        used = stems(name)
        if used:
            command.append("--benchmark_filter=^(%s)(/|$)" % "|".join(used))
        print("running", name, file=sys.stderr, flush=True)
        with open(os.path.join(args.out, name + ".log"), "w") as log:
            for process in range(1, args.processes + 1):
                out = os.path.join(args.out, "%s.%d.json" % (name, process))
                log.write("== process %d of %d\n" % (process, args.processes))
                log.flush()
                code = subprocess.call(command + ["--benchmark_out=" + out], stdout=log, stderr=subprocess.STDOUT,
                                       env=env)
                if code != 0:
                    break
        if code != 0:
            failed.append(name)
            print("FAILED: %s (exit status %d, see %s.log)" % (name, code, name), file=sys.stderr, flush=True)
    if failed:
        print("programs that failed: " + " ".join(failed), file=sys.stderr)
        return 1
    return 0


def load(out):
    """Program -> the JSON of each of its processes: OUT/<name>.<k>.json, or
    OUT/<name>.json from a run of one process."""
    found = {}
    for path in sorted(glob.glob(os.path.join(out, "*.json"))):
        stem = os.path.basename(path)[:-len(".json")]
        numbered = re.fullmatch(r"(.+)\.(\d+)", stem)
        name, process = (numbered.group(1), int(numbered.group(2))) if numbered else (stem, 0)
        try:
            with open(path) as f:
                found.setdefault(name, []).append((process, json.load(f)))
        except (OSError, ValueError) as error:
            print("ERROR: %s does not read: %s" % (path, error), file=sys.stderr)
    return {name: [data for _, data in sorted(runs, key=lambda run: run[0])] for name, runs in found.items()}


def samples(data):
    """Benchmark name -> its entries in one process: each repetition, or the
    median when the program reported only aggregates."""
    repeated, medians = {}, {}
    for entry in data.get("benchmarks", []):
        if entry.get("error_occurred"):
            continue
        name = entry.get("run_name", entry["name"])
        if entry.get("run_type", "iteration") != "aggregate":
            repeated.setdefault(name, []).append(entry)
        elif entry.get("aggregate_name") == "median":
            medians[name] = [entry]
    return {name: repeated.get(name) or medians[name] for name in set(repeated) | set(medians)}


# Name parts that are run settings, not arguments.
SETTINGS = ("iterations:", "min_time:", "min_warmup_time:", "repeats:", "threads:", "manual_time", "real_time",
            "process_time")


def split(name):
    """"BM_X/entities:1000/min_time:1.000/manual_time" -> ("BM_X", "/entities:1000")."""
    parts = name.split("/")
    args = [p for p in parts[1:] if not p.startswith(SETTINGS)]
    return parts[0], ("/" + "/".join(args)) if args else ""


def seconds(entry):
    """CPU time; for a benchmark that times itself (manual time, which these
    benchmarks take from the thread's CPU clock) the time it gave."""
    name = entry.get("run_name", entry["name"])
    time = entry["real_time"] if "manual_time" in name else entry["cpu_time"]
    return time * UNIT_SECONDS.get(entry.get("time_unit", "ns"), 1e-9)


def per_item(entry):
    """Seconds per item: the per_entity counter, else 1/items_per_second."""
    if "per_entity" in entry:
        return entry["per_entity"]
    if entry.get("items_per_second"):
        return 1.0 / entry["items_per_second"]
    return None


def per_process(processes, name, value):
    """The median of value(entry) over each process's repetitions of name,
    one figure per process that has it."""
    figures = []
    for process in processes:
        values = [v for v in (value(entry) for entry in process.get(name, [])) if v is not None]
        if values:
            figures.append(statistics.median(values))
    return figures


def counter(name):
    return lambda entry: entry.get(name)


def fmt_time(value):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if value >= scale:
            return "%.3g %s" % (value / scale, unit)
    return "%.3g ns" % (value / 1e-9)


def fmt_ratio(value):
    return "%.3g" % value


def least(processes, name, value):
    """The least of value(entry) over every repetition of name in every
    process, or None."""
    values = [v for process in processes for v in (value(entry) for entry in process.get(name, [])) if v is not None]
    return min(values) if values else None


def rows(runs):
    """(program, measures, benchmark, baseline, ratio, spread, per item, date)
    for each row. The other work of a shared machine only ever adds time, so a
    side's time is its least over every repetition of every process; the
    row's ratio is the benchmark's least time over its baseline's, and the
    spread the lowest and the highest of the same ratio taken process by
    process. A counter a benchmark reports as its own ratio (each repetition
    measures both sides) is the median over processes of each one's median,
    its spread the lowest and highest of those."""
    out = []
    for program in sorted(PAIRS):
        datas = runs.get(program)
        if not datas:
            continue
        processes = [samples(data) for data in datas]
        date = datas[0].get("context", {}).get("date", "")[:10]
        names = set().union(*processes)
        order = sorted(names, key=lambda name: (least(processes, name, seconds), name))
        for what, bench, baseline in PAIRS[program]:
            matched = False
            for name in order:
                stem, args = split(name)
                if stem != bench:
                    continue
                if baseline.startswith("counters:"):
                    # Both sides timed in each repetition, each as a counter.
                    first, _, second = baseline[len("counters:"):].partition("/")
                    ratios = []
                    for process in processes:
                        one, other = least([process], name, counter(first)), least([process], name, counter(second))
                        if one and other:
                            ratios.append(one / other)
                    one, other = least(processes, name, counter(first)), least(processes, name, counter(second))
                    if not ratios or not one or not other:
                        continue
                    mine, theirs = least(processes, name, seconds), "counter `%s`" % second
                    ratio = one / other
                elif baseline.startswith("counter:"):
                    ratios = per_process(processes, name, counter(baseline[len("counter:"):]))
                    if not ratios:
                        continue
                    mine = least(processes, name, seconds)
                    theirs = "counter `%s`" % baseline[len("counter:"):]
                    ratio = statistics.median(ratios)
                else:
                    base_stem, _, at = baseline.partition("@")
                    base = [other for other in order if split(other) == (base_stem, args)]
                    if not base:
                        continue
                    value = counter(at) if at else seconds
                    ratios = []
                    for process in processes:
                        one, other = least([process], name, value), least([process], base[0], value)
                        if one and other:
                            ratios.append(one / other)
                    one, other = least(processes, name, value), least(processes, base[0], value)
                    if not ratios or not one or not other:
                        continue
                    mine, theirs = one, fmt_time(other)
                    ratio = one / other
                spread = "%s–%s" % (fmt_ratio(min(ratios)), fmt_ratio(max(ratios))) if len(ratios) > 1 else ""
                cost = least(processes, name, per_item)
                out.append((program, what + args, fmt_time(mine), theirs,
                            fmt_ratio(ratio), spread, fmt_time(cost) if cost else "", date))
                matched = True
            if not matched:
                out.append((program, what, "", "", "not in this run", "", "", date))
    return out


def table(args):
    runs = load(args.out)
    lines = ["| program | measures | benchmark (CPU) | baseline (CPU) | ratio | spread | per item | date |",
             "|---|---|---|---|---|---|---|---|"]
    for row in rows(runs):
        lines.append("| `bench_%s` | %s | %s | %s | %s | %s | %s | %s |" % row)
    text = "\n".join(lines) + "\n"
    if not args.write:
        sys.stdout.write(text)
        return 0
    begin, end = "<!-- bench-table:begin", "<!-- bench-table:end -->"
    try:
        with open(args.write) as f:
            current = f.read()
    except OSError:
        current = ""
    if begin in current and end in current:
        head_end = current.index("\n", current.index(begin)) + 1
        text = current[:head_end] + text + current[current.index(end):]
    with open(args.write, "w") as f:
        f.write(text)
    return 0


def ratio_value(text):
    try:
        return float(text)
    except ValueError:
        return None


def time_value(text):
    """Seconds from a figure the table writes ("1.2 ms"), else None."""
    number, _, unit = text.strip().partition(" ")
    scale = {"s": 1.0, "ms": 1e-3, "µs": 1e-6, "ns": 1e-9}.get(unit)
    try:
        return float(number) * scale if scale else None
    except ValueError:
        return None


# The figures of a row compare() holds against the other run's: column, name.
FIGURES = ((4, "ratio"), (2, "benchmark"), (3, "baseline"), (6, "per item"))


def compare(args):
    mine = {(row[0], row[1]): row for row in rows(load(args.out))}
    other = {(row[0], row[1]): row for row in rows(load(args.other))}
    apart = 0
    for key in sorted(mine):
        first, second = mine[key], other.get(key)
        if second is None or ratio_value(first[4]) is None or ratio_value(second[4]) is None:
            print("%-22s %-70s %10s %10s   not in both runs" % (key[0], key[1], first[4], second and second[4]))
            apart += 1
            continue
        offs, far = [], []
        for column, what in FIGURES:
            read = ratio_value if column == 4 else time_value
            a, b = read(first[column]), read(second[column])
            if a and b:
                offs.append(b / a - 1.0)
                if abs(offs[-1]) > args.within:
                    far.append(what)
        mark = "   APART: " + ", ".join(far) if far else ""
        apart += 1 if far else 0
        print("%-22s %-70s %10s %10s %+7.1f%%%s" % (key[0], key[1], first[4], second[4], 100.0 * offs[0], mark))
    print("%d of %d rows with a figure further apart than %.0f%%" % (apart, len(mine), 100.0 * args.within))
    return 1 if apart else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run")
    r.add_argument("build")
    r.add_argument("out")
    r.add_argument("--core", type=int, default=3)
    r.add_argument("--only", default="")
    r.add_argument("--processes", type=int, default=5)
    r.add_argument("--repetitions", type=int, default=3)
    r.add_argument("--min-time", type=float, default=0.1)
    t = sub.add_parser("table")
    t.add_argument("out")
    t.add_argument("--write", default="")
    c = sub.add_parser("compare")
    c.add_argument("out")
    c.add_argument("other")
    c.add_argument("--within", type=float, default=0.2)
    args = parser.parse_args()
    return {"run": run, "table": table, "compare": compare}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
