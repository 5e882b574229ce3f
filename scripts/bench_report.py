#!/usr/bin/env python3
"""Writes docs/benchmarks.md from the JSON files of one scripts/bench.sh run.

Each row pairs a piece of work with the reference that does the same work in the same program
and run; a run's ratio is the work's time over the reference's time in that same repetition.
"""
import json
import os
import re
import statistics
import sys

# (program, work, reference, what is measured, sizes, goal as a maximum ratio or None)
PAIRS = [
    ("bench_filter_expression", "BM_Evaluator/prefix", "BM_SqliteWhere/prefix",
     "filter: prefix matches `Numero = '2*'` and `<> '28*'`", "100,000 rows", 1.0),
    ("bench_filter_expression", "BM_Evaluator/like_list", "BM_SqliteWhere/like_list",
     "filter: three LIKE in OR, and a Boolean", "100,000 rows", 1.0),
    ("bench_filter_expression", "BM_Evaluator/in_list", "BM_SqliteWhere/in_list",
     "filter: IN list of texts and an integer comparison", "100,000 rows", 1.0),
    ("bench_filter_expression", "BM_Evaluator/folded_like", "BM_SqliteWhere/folded_like",
     "filter: LIKE and = ignoring case", "100,000 rows", 1.0),
    ("bench_filter_expression", "BM_Evaluator/amount", "BM_SqliteWhere/amount",
     "filter: amounts and NOT IN of integers", "100,000 rows", 1.0),
    ("bench_grid", "BM_FilterRow_GridModel", "BM_FilterRow_SQLite",
     "grid: the filter row's LIKE condition", "100,000 rows", 1.0),
    ("bench_grid", "BM_Sort_GridModel", "BM_Sort_SQLite",
     "grid: sort on a text column", "100,000 rows", None),
    ("bench_memory_table", "BM_Load_MemoryTable", "BM_Load_SQLite",
     "memory table: load a CSV file (SQLite `:memory:`: prepared inserts)", "1,000,000 rows, 6 columns", 0.5),
    ("bench_memory_table", "BM_Filter_MemoryTable", "BM_Filter_SQLite",
     "memory table: filter `Age >= 50 AND Ville = 'Lyon'`", "1,000,000 rows", 0.3),
    ("bench_memory_table", "BM_Sort_MemoryTable", "BM_Sort_SQLite",
     "memory table: sort on two columns", "1,000,000 rows", 0.35),
    ("bench_json", "BM_ParseOutsideJson", "BM_PlainParse",
     "JSON: guarded parse (depth limit) vs a plain nlohmann parse", "100,000 rows × 7 columns", 1.0),
    ("bench_json", "BM_SQLTableFromJson", "BM_PlainParse",
     "JSON: the ORM's result table (`TSQLTable::FromJson`) vs a plain parse", "same text", 1.0),
    ("bench_json", "BM_ReadAnswer", "BM_PlainParse",
     "JSON: a view's answer (`ReadAnswer`) vs a plain parse", "same text", 1.0),
    ("bench_http", "BM_ReadByIdHttp", "BM_ReadByIdCurlBareServer",
     "HTTP: one record by ID through the stand-in vs curl against a bare cpp-httplib server",
     "10,000 reads", 1.5),
    ("bench_http", "BM_ReadByIdHttp", "BM_ReadByIdLocal",
     "HTTP: one record by ID through the stand-in vs the in-process store", "10,000 reads", None),
    ("bench_orm", "BM_OrmBatchInsert", "BM_PlainInsert",
     "ORM: batch insert vs a plain prepared loop", "100,000 rows", 0.9),
    ("bench_orm", "BM_OrmReadJson", "BM_PlainReadJson",
     "ORM: JSON result table vs JSON written from a prepared statement", "100,000 rows", 2.0),
    ("bench_gere_personne", "BM_ValiderGerePersonne", "BM_AddPersonneOrm",
     "members: saving persons through `TGerePersonne` vs plain ORM inserts of the same rows",
     "10,000 persons", 3.0),
    ("bench_import_membres", "BM_ImportePersonnes", "BM_AddFamillesPersonnesOrm",
     "members: importing a file of families and a file of persons (read, tested, merged, every record "
     "signed and audited, one transaction) vs plain ORM inserts of the same rows", "10,000 persons in 2,500 "
     "families", 3.0),
    ("bench_balance", "BM_BalanceExercice", "BM_PlainGroupBy",
     "balance of a year vs its five GROUP BY", "1,000,000 lines", None),
    ("bench_genere_ecritures", "BM_GenereLignes", "BM_PlainInsertLignes",
     "ledger lines of 10,000 entries (signed, without the balances) vs plain inserts", "20,000 lines", None),
    ("bench_genere_ecritures", "BM_GenereEcritures", "BM_GenereLignes",
     "ledger: the whole request, balances moved with the lines, vs the lines alone", "20,000 lines", None),
    ("bench_cerfa", "BM_GenereEtFixeCerfas", "BM_PlainEcritCerfas",
     "tax receipts: lines and receipts generated, every receipt fixed and re-signed, vs plain writes of the "
     "same rows", "10,000 donors", 5.0),
    ("bench_ventilation_mois", "BM_VentilationMois", "BM_SqliteGroupByMonth",
     "monthly breakdown of the result accounts (three tables) vs SQLite grouping the lines by month",
     "100,000 lines", 2.0),
    ("bench_sauvegarde", "BM_SauvegardeBase", "BM_SqliteBackup",
     "backup of a local base into an archive (SQL scripts, zlib level 9) vs SQLite's online backup of it",
     "100,000 ledger lines", 3.0),
    ("bench_sauvegarde", "BM_RestaureBase", "BM_SqliteBackup",
     "restore of that archive into a scratch base under the authorizer vs SQLite's online backup",
     "100,000 ledger lines", 3.0),
]

SUFFIX = re.compile(r"/(iterations:\d+|real_time|manual_time|repeats:\d+)")


def load(folder):
    """{program: {name: [real time of each repetition in ms]}}"""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    found = {}
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".json"):
            continue
        with open(os.path.join(folder, file)) as handle:
            data = json.load(handle)
        times = found.setdefault(file[:-5], {})
        for entry in data.get("benchmarks", []):
            if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
                continue
            name = SUFFIX.sub("", entry["run_name"])
            times.setdefault(name, []).append(entry["real_time"] * scale[entry["time_unit"]])
    return found


def fsyncs(folder):
    path = os.path.join(folder, "fsync.txt")
    if not os.path.exists(path):
        return None
    counts = {}
    with open(path) as handle:
        for line in handle:
            parts = line.split()
            if len(parts) >= 5 and parts[-1] in ("fsync", "fdatasync"):
                counts[parts[-1]] = int(parts[3])
    return counts


def summary(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": len(values)}


def ratio_text(s):
    if s is None:
        return "—"
    return f"{s['median']:.2f} ({s['min']:.2f}–{s['max']:.2f})"


def main():
    folder, runs, baseline = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
    how = sys.argv[4] if len(sys.argv) > 4 else "not told"
    times = load(folder)
    figures = {}
    for program, work, reference, label, sizes, goal in PAIRS:
        got = times.get(program, {})
        a, b = got.get(work), got.get(reference)
        key = f"{program}:{work}:{reference}"
        if a and b and len(a) == len(b):
            figures[key] = summary([x / y for x, y in zip(a, b)])
            figures[key]["work_ms"] = statistics.median(a)
            figures[key]["reference_ms"] = statistics.median(b)
    counts = fsyncs(folder)
    if counts is not None:
        figures["fsync"] = counts
    before_file = "docs/benchmarks-before.json"
    if baseline:
        with open(before_file, "w") as handle:
            json.dump(figures, handle, indent=1, sort_keys=True)
            handle.write("\n")
    before = {}
    if os.path.exists(before_file):
        with open(before_file) as handle:
            before = json.load(handle)

    before_runs = next((v["runs"] for v in before.values() if isinstance(v, dict) and "runs" in v), None)
    lines = [
        "# Benchmarks",
        "",
        "Written by `scripts/bench.sh` (do not edit by hand). Every row is a ratio of real times measured in one",
        f"program run: the work over its reference doing the same work, repetition by repetition ({runs} runs,",
        "interleaved at random); the figure is the median and, in brackets, the spread (lowest–highest) of",
        "the runs. Below 1 the work is faster than its reference. \"Before\" is the run kept with",
        "`scripts/bench.sh --baseline`" + (f" ({before_runs} runs)" if before_runs else "") +
        ". The machine is shared: single runs vary by ±20 % under load.",
        "",
        f"This run: {how}.",
        "",
        "| work | reference | sizes | before | after | work / reference (ms) | goal | met |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for program, work, reference, label, sizes, goal in PAIRS:
        key = f"{program}:{work}:{reference}"
        now = figures.get(key)
        was = before.get(key)
        ms = f"{now['work_ms']:.1f} / {now['reference_ms']:.1f}" if now else "—"
        met = "—" if goal is None or now is None else ("yes" if now["median"] <= goal else "no")
        lines.append(
            f"| {label} (`{work}`) | `{reference}` | {sizes} | {ratio_text(was)} | {ratio_text(now)} | {ms} | "
            f"{'≤ ' + format(goal, '.2f') if goal is not None else '—'} | {met} |")

    def fsync_text(c):
        if not c:
            return "—"
        return f"{c.get('fdatasync', 0)} fdatasync, {c.get('fsync', 0)} fsync"

    lines += [
        "",
        "## First opening of the demonstration base",
        "",
        "The local server's folder made on a first start (directory, first user, demonstration base with its",
        "fiscal year and official chart), counted under `strace -f -c -e trace=fsync,fdatasync`:",
        "",
        "| | before | after | goal |",
        "|---|---|---|---|",
        f"| calls that wait for the disk | {fsync_text(before.get('fsync'))} | {fsync_text(figures.get('fsync'))} "
        "| one or a few transactions |",
    ]
    paired = {name for p in PAIRS for name in (p[1], p[2])}
    alone = []
    for program in sorted(times):
        for name, values in sorted(times[program].items()):
            if name not in paired:
                alone.append(f"| `{program}` | `{name}` | {statistics.median(values):.4f} |")
    if alone:
        lines += ["", "## Benchmarks without a reference", "", "| program | benchmark | median real time (ms) |",
                  "|---|---|---|"] + alone
    with open("docs/benchmarks.md", "w") as handle:
        handle.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
