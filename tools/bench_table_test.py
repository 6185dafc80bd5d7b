#!/usr/bin/env python3
"""The benchmark figures script's rows, table and comparison, from runs made
up here: each a folder of the JSON files the benchmark programs write."""
import contextlib
import importlib.util
import io
import json
import os
import tempfile
import unittest

_SPEC = importlib.util.spec_from_file_location("bench_table", os.path.join(os.path.dirname(__file__), "bench_table.py"))
bench_table = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(bench_table)


def repetition(name, cpu_ms, **counters):
    entry = {"name": name, "run_name": name, "run_type": "iteration", "cpu_time": cpu_ms, "real_time": cpu_ms,
             "time_unit": "ms"}
    entry.update(counters)
    return entry


def median_only(name, cpu_ms):
    """What a program that reports only aggregates writes for name."""
    return [dict(repetition(name, cpu_ms * 2), name=name + "_mean", run_type="aggregate", aggregate_name="mean"),
            dict(repetition(name, cpu_ms), name=name + "_median", run_type="aggregate", aggregate_name="median")]


def write_run(folder, files):
    """files: {file name: [entry, ...]}."""
    os.makedirs(folder, exist_ok=True)
    for name, entries in files.items():
        with open(os.path.join(folder, name), "w") as f:
            json.dump({"context": {"date": "2026-12-17T21:00:00+00:00"}, "benchmarks": entries}, f)


def quietly(call, *args):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        code = call(*args)
    return code, out.getvalue(), err.getvalue()


S = "BM_CompiledStatement"
D = "BM_DirectInvoke"


class Rows(unittest.TestCase):
    def rows_of(self, files, program):
        with tempfile.TemporaryDirectory() as folder:
            write_run(folder, files)
            return [row for row in bench_table.rows(bench_table.load(folder)) if row[0] == program]

    def test_figures(self):
        # (what the case shows, files, program, expected (measures, benchmark, baseline, ratio, spread, per item))
        cases = [
            ("each side's time is its least repetition over all processes, the ratio least over least, "
             "the spread the same ratio process by process",
             {"script_exec.1.json": [repetition(S, 10), repetition(S, 11), repetition(S, 40),
                                     repetition(D, 5), repetition(D, 5.5), repetition(D, 6)],
              "script_exec.2.json": [repetition(S, 30), repetition(D, 10)],
              "script_exec.3.json": [repetition(S, 9), repetition(D, 3)]},
             "script_exec", ("a compiled statement", "9 ms", "3 ms", "3", "2–3", "")),
            ("the least times may come from different processes",
             {"script_exec.1.json": [repetition(S, 10), repetition(D, 5)],
              "script_exec.2.json": [repetition(S, 12), repetition(D, 4)]},
             "script_exec", ("a compiled statement", "10 ms", "4 ms", "2.5", "2–3", "")),
            ("a slow repetition on either side moves nothing",
             {"script_exec.1.json": [repetition(S, 10), repetition(S, 30), repetition(D, 9), repetition(D, 5)]},
             "script_exec", ("a compiled statement", "10 ms", "5 ms", "2", "", "")),
            ("a process without the baseline gives no ratio",
             {"script_exec.1.json": [repetition(S, 10), repetition(D, 5)],
              "script_exec.2.json": [repetition(S, 90)]},
             "script_exec", ("a compiled statement", "10 ms", "5 ms", "2", "", "")),
            ("a program that reports only aggregates gives its median",
             {"script_exec.1.json": median_only(S, 12) + median_only(D, 4),
              "script_exec.2.json": median_only(S, 12) + median_only(D, 3)},
             "script_exec", ("a compiled statement", "12 ms", "3 ms", "4", "3–4", "")),
            ("a run of one process in the older layout, settings left out of the arguments",
             {"d3d9.json": [repetition("BM_DeviceFrame/min_time:2.000/min_warmup_time:3.000", 9),
                            repetition("BM_OpenGLFrame/min_time:2.000/min_warmup_time:3.000", 6)]},
             "d3d9", ("the device's frame", "9 ms", "6 ms", "1.5", "", "")),
            ("a counter the benchmark reports as its ratio: the median over processes of each one's median",
             {"zones.1.json": [repetition("BM_FrameZoneVsMalloc/16", 1, speedup=2.0),
                               repetition("BM_FrameZoneVsMalloc/16", 1, speedup=9.0),
                               repetition("BM_FrameZoneVsMalloc/16", 1, speedup=3.0)],
              "zones.2.json": [repetition("BM_FrameZoneVsMalloc/16", 2, speedup=4.0)],
              "zones.3.json": [repetition("BM_FrameZoneVsMalloc/16", 3, speedup=1.0)]},
             "zones", ("frame zone/16", "1 ms", "counter `speedup`", "3", "1–4", "")),
            ("two counters timing both sides in each repetition: least over least",
             {"radix_sort.1.json": [repetition("BM_RadixRandom/1000", 4, sort_us=20.0, radix_us=10.0),
                                    repetition("BM_RadixRandom/1000", 3, sort_us=12.0, radix_us=9.0)],
              "radix_sort.2.json": [repetition("BM_RadixRandom/1000", 5, sort_us=30.0, radix_us=6.0)]},
             "radix_sort", ("radix sort/1000", "3 ms", "counter `radix_us`", "2", "1.33–5", "")),
            ("a counter of both sides, and the cost per item from items a second",
             {"level_load.1.json": [repetition("BM_Level11_StartToFirstFrame/iterations:5", 50, warm_total=0.006,
                                               cold_total=0.05, items_per_second=1000.0),
                                    repetition("BM_Level11_Baseline/iterations:5", 9, warm_total=0.002,
                                               cold_total=0.01)],
              "level_load.2.json": [repetition("BM_Level11_StartToFirstFrame/iterations:5", 50, warm_total=0.004,
                                               cold_total=0.05, items_per_second=500.0),
                                    repetition("BM_Level11_Baseline/iterations:5", 9, warm_total=0.002,
                                               cold_total=0.01)]},
             "level_load", ("1_1 warm start", "4 ms", "2 ms", "2", "2–3", "1 ms")),
        ]
        for what, files, program, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.rows_of(files, program)[0][1:7], expected)

    def test_sizes_in_order_and_each_against_its_own_baseline(self):
        files = {"camera_classify.1.json": [
            repetition("BM_CameraUpdate/100000", 400), repetition("BM_PlainLoopBaseline/100000", 100),
            repetition("BM_CameraUpdate/1000", 4), repetition("BM_PlainLoopBaseline/1000", 2),
            repetition("BM_PlainLoopBaseline/10000", 20)]}
        rows = self.rows_of(files, "camera_classify")
        self.assertEqual([(row[1], row[4]) for row in rows],
                         [("camera classification/1000", "2"), ("camera classification/100000", "4")])

    def test_failed_repetitions_and_missing_benchmarks(self):
        files = {"world_contacts.1.json": [repetition("BM_WorldControllerUpdate", 8),
                                           dict(repetition("BM_WorldControllerUpdate", 800), error_occurred=True),
                                           repetition("BM_WorldControllerUpdate", 8),
                                           repetition("BM_PlainLoopBaseline", 2)],
                 "strings.1.json": [repetition("BM_Memcpy64MiB", 2)]}
        with tempfile.TemporaryDirectory() as folder:
            write_run(folder, files)
            rows = {(row[0], row[1]): row for row in bench_table.rows(bench_table.load(folder))}
        self.assertEqual(rows[("world_contacts", "world contacts")][4], "4")
        self.assertEqual(rows[("strings", "CRC")][4], "not in this run")


class Compare(unittest.TestCase):
    def test_rows_with_a_figure_further_apart_than_the_share_are_marked(self):
        # The first run: 4 ms against 2 ms. (the second run's benchmark and
        # baseline, exit status, the figures marked)
        cases = [((4.6, 2), 0, ""), ((3.4, 2), 0, ""), ((5, 2), 1, "ratio, benchmark"),
                 ((3, 2), 1, "ratio, benchmark"), ((8, 4), 1, "benchmark, baseline"), ((4, 2.6), 1, "ratio, baseline")]
        for (bench, base), status, marked in cases:
            with self.subTest(bench=bench, base=base), tempfile.TemporaryDirectory() as one, \
                    tempfile.TemporaryDirectory() as two:
                write_run(one, {"world_contacts.1.json": [repetition("BM_WorldControllerUpdate", 4),
                                                          repetition("BM_PlainLoopBaseline", 2)]})
                write_run(two, {"world_contacts.1.json": [repetition("BM_WorldControllerUpdate", bench),
                                                          repetition("BM_PlainLoopBaseline", base)]})
                args = type("Args", (), {"out": one, "other": two, "within": 0.2})
                code, out, _ = quietly(bench_table.compare, args)
                self.assertEqual(code, status, out)
                self.assertEqual(out.count("APART"), 1 if marked else 0, out)
                if marked:
                    self.assertIn("APART: " + marked + "\n", out)

    def test_unreadable_file_is_named_and_left_out(self):
        with tempfile.TemporaryDirectory() as folder:
            write_run(folder, {"math.1.json": [repetition("VectorTransform", 3),
                                               repetition("VectorTransformScalarLoop", 2)]})
            with open(os.path.join(folder, "math.2.json"), "w") as f:
                f.write("{ cut short")
            runs, _, err = quietly(bench_table.load, folder)
        self.assertIn("ERROR: ", err)
        self.assertEqual(len(runs["math"]), 1)


class Table(unittest.TestCase):
    def test_written_between_the_markers(self):
        with tempfile.TemporaryDirectory() as folder:
            write_run(os.path.join(folder, "run"), {"math.1.json": [repetition("MatrixMultiply", 3),
                                                                    repetition("MatrixMultiplyScalarLoop", 2)]})
            doc = os.path.join(folder, "doc.md")
            with open(doc, "w") as f:
                f.write("before\n<!-- bench-table:begin (x) -->\nold\n<!-- bench-table:end -->\nafter\n")
            args = type("Args", (), {"out": os.path.join(folder, "run"), "write": doc})
            self.assertEqual(bench_table.table(args), 0)
            with open(doc) as f:
                text = f.read()
        self.assertTrue(text.startswith("before\n<!-- bench-table:begin (x) -->\n| program |"), text)
        self.assertIn("| `bench_math` | matrix products | 3 ms | 2 ms | 1.5 |  |  | 2026-12-17 |\n", text)
        self.assertTrue(text.endswith("<!-- bench-table:end -->\nafter\n"), text)
        self.assertNotIn("old", text)


if __name__ == "__main__":
    unittest.main()
