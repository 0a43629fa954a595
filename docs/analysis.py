#!/usr/bin/env python3
"""A worked analysis of a quorl-sweep study from its timeseries.csv alone.

Loads OUTDIR/timeseries.csv (or timeseries.csv.gz), works out each run's
metric (the experiment's `metric`, top-last10 unless it names another), and
compares the conditions as quorl-sweep summarize does in tests.csv: a
Kruskal-Wallis test over all of them and pairwise two-sided Mann-Whitney U
tests with Holm's correction and Vargha and Delaney's A12.

    python3 docs/analysis.py OUTDIR            # print the tables
    python3 docs/analysis.py OUTDIR --check    # and compare with OUTDIR/tests.csv
    python3 docs/analysis.py OUTDIR --plot F   # and draw the top score over time into F

Needs pandas and scipy (Debian: python3-pandas, python3-scipy), and for
--plot matplotlib (python3-matplotlib).
"""
import argparse
import math
import os
import sys

import numpy as np
import pandas as pd
from scipy import stats

try:
    import tomllib
except ImportError:  # Python before 3.11
    tomllib = None

ALLPAIRS = 50  # past this many conditions each is compared with the best alone


def load(outdir):
    for name in ("timeseries.csv", "timeseries.csv.gz"):
        path = os.path.join(outdir, name)
        if os.path.exists(path):
            return pd.read_csv(path)
    sys.exit(f"analysis.py: no timeseries.csv in {outdir}; run quorl-sweep summarize {outdir} first")


def metric_of(outdir):
    path = os.path.join(outdir, "experiment.toml")
    if tomllib and os.path.exists(path):
        with open(path, "rb") as f:
            return tomllib.load(f).get("metric", "top-last10")
    return "top-last10"


def run_metrics(series, metric):
    """One row per run: its condition and its metric."""
    which, span = metric.split("-")
    per_breeding = series.groupby(["run", "breeding"], sort=False)["score"].agg(top="max", mean="mean").reset_index()
    per_breeding = per_breeding.sort_values(["run", "breeding"], kind="stable")
    values = {}
    for run, group in per_breeding.groupby("run", sort=False):
        v = group[which].to_numpy(dtype=float)
        if span == "final":
            values[run] = v[-1]
        elif span == "max":
            values[run] = v.max()
        elif span == "last10":
            values[run] = v[-10:].mean()
        else:
            values[run] = v.mean()
    runs = series.drop_duplicates("run")[["run", "condition"]].copy()
    runs["metric"] = runs["run"].map(values)
    return runs


def holm(p):
    order = sorted((i for i in range(len(p)) if not math.isnan(p[i])), key=lambda i: p[i])
    adjusted, running = [math.nan] * len(p), 0.0
    for k, i in enumerate(order):
        running = max(running, min(1.0, (len(order) - k) * p[i]))
        adjusted[i] = running
    return adjusted


def compare(runs):
    """The rows of tests.csv: Kruskal-Wallis, then the pairs."""
    conditions = list(dict.fromkeys(runs["condition"]))
    groups = {c: runs.loc[runs["condition"] == c, "metric"].to_numpy(dtype=float) for c in conditions}
    rows = []
    try:
        h, p = stats.kruskal(*groups.values()) if len(groups) > 1 else (math.nan, math.nan)
    except ValueError:  # every value the same
        h, p = math.nan, math.nan
    rows.append(dict(test="kruskal-wallis", a="all", b="", statistic=h, p=p, p_holm=math.nan, a12=math.nan,
                     method="chi-squared"))
    if len(conditions) <= ALLPAIRS:
        pairs = [(a, b) for i, a in enumerate(conditions) for b in conditions[i + 1:]]
    else:
        best = max(conditions, key=lambda c: groups[c].mean())
        pairs = [(best, c) for c in conditions if c != best]
    for a, b in pairs:
        x, y = groups[a], groups[b]
        pooled = np.concatenate([x, y])
        # Exact when a sample has at most 8 values and no value occurs twice.
        exact = (len(x) <= 8 or len(y) <= 8) and len(np.unique(pooled)) == len(pooled)
        res = stats.mannwhitneyu(x, y, alternative="two-sided", method="exact" if exact else "asymptotic")
        rows.append(dict(test="mann-whitney", a=a, b=b, statistic=res.statistic, p=res.pvalue, p_holm=math.nan,
                         a12=res.statistic / (len(x) * len(y)), method="exact" if exact else "normal"))
    adjusted = holm([r["p"] for r in rows[1:]])
    for r, q in zip(rows[1:], adjusted):
        r["p_holm"] = q
    return pd.DataFrame(rows), groups


def check(outdir, mine):
    """Differences between these tests and OUTDIR/tests.csv."""
    theirs = pd.read_csv(os.path.join(outdir, "tests.csv"), keep_default_na=False)
    problems = []
    if len(theirs) != len(mine):
        return [f"tests.csv has {len(theirs)} tests, the analysis {len(mine)}"]
    for (_, t), (_, m) in zip(theirs.iterrows(), mine.iterrows()):
        name = f"{m['test']} {m['a']} against {m['b']}" if m["b"] else m["test"]
        if (t["test"], str(t["a"]), str(t["b"]), t["method"]) != (m["test"], m["a"], m["b"], m["method"]):
            problems.append(f"{name}: tests.csv has {t['test']} {t['a']} {t['b']} ({t['method']})")
            continue
        for column, within in (("statistic", 1e-9), ("p", 1e-9), ("p_holm", 1e-9), ("a12", 1e-12)):
            got = float(t[column]) if t[column] != "" else math.nan
            want = m[column]
            if math.isnan(want) != math.isnan(got) or (not math.isnan(want) and abs(got - want) > within):
                problems.append(f"{name}: {column} is {got} in tests.csv, {want} here")
    return problems


def plot(series, file):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    top = series.groupby(["condition", "run", "cycle"], sort=False)["score"].max().reset_index()
    fig, ax = plt.subplots(figsize=(9, 5))
    for condition, group in top.groupby("condition", sort=False):
        at = group.groupby("cycle")["score"]
        mean, sd, n = at.mean(), at.std(), at.count()
        half = stats.t.ppf(0.975, n - 1) * sd / np.sqrt(n)
        ax.plot(mean.index, mean, label=condition)
        ax.fill_between(mean.index, mean - half, mean + half, alpha=0.2)
    ax.set_xlabel("cycle")
    ax.set_ylabel("top colony's score")
    ax.legend()
    fig.savefig(file, dpi=100, bbox_inches="tight")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("outdir")
    parser.add_argument("--check", action="store_true", help="compare with OUTDIR/tests.csv; status 1 if they differ")
    parser.add_argument("--plot", metavar="FILE", help="draw the top colony's score over time into FILE")
    args = parser.parse_args()

    series = load(args.outdir)
    metric = metric_of(args.outdir)
    runs = run_metrics(series, metric)
    tests, groups = compare(runs)

    pd.set_option("display.width", 160)
    print(f"{len(runs)} runs of {len(groups)} conditions; metric {metric}\n")
    table = runs.groupby("condition", sort=False)["metric"].describe(percentiles=[0.25, 0.5, 0.75])
    print(table[["count", "mean", "std", "25%", "50%", "75%"]].round(3).to_string(), "\n")
    print(tests.to_string(index=False, float_format=lambda v: f"{v:.4g}"))
    if args.plot:
        plot(series, args.plot)
    if args.check:
        problems = check(args.outdir, tests)
        for p in problems:
            print("analysis.py:", p, file=sys.stderr)
        if problems:
            return 1
        print(f"\ntests.csv agrees: {len(tests)} tests, p within 1e-9, A12 within 1e-12")
    return 0


if __name__ == "__main__":
    sys.exit(main())
