#!/usr/bin/env python3
"""Generates the benchmark lists and reads them with Python's own readers.

  readers_baseline.py make FOLDER ROWS   writes lista.xlsx and lista.csv (12 columns)
  readers_baseline.py xlsx FILE          reads with openpyxl in read-only mode
  readers_baseline.py csv FILE           reads with the csv module
Each reader prints rows=, seconds= and peak_mb= as bench_readers does.
"""
import csv
import os
import resource
import sys
import time


def make(folder, rows):
    import openpyxl
    os.makedirs(folder, exist_ok=True)
    header = ["CODIGO", "DESCRIPCION", "MARCA", "RUBRO", "PRECIO", "PRECIO2", "IVA", "UNIDAD",
              "BARRA", "STOCK", "FAMILIA", "OBS"]
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("Hoja1")
    sheet.append(header)
    with open(os.path.join(folder, "lista.csv"), "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, delimiter=";")
        w.writerow(header)
        for i in range(rows):
            row = ["A%06d" % i, "Articulo numero %d de la lista" % i, "Marca %d" % (i % 50),
                   "Rubro %d" % (i % 20), round(10 + i * 0.37, 2), round(12 + i * 0.41, 2), 21,
                   "UN", "779%010d" % i, i % 1000, "Familia %d" % (i % 7), "Observacion %d" % i]
            sheet.append(row)
            w.writerow([str(v).replace(".", ",") if isinstance(v, float) else v for v in row])
    book.save(os.path.join(folder, "lista.xlsx"))


def report(rows, start):
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print("rows=%d seconds=%.3f peak_mb=%.1f" % (rows, time.perf_counter() - start, peak))


def read_xlsx(path):
    import openpyxl
    start = time.perf_counter()
    book = openpyxl.load_workbook(path, read_only=True)
    n = 0
    for row in book["Hoja1"].iter_rows(values_only=True):
        n += 1
    report(n - 1, start)


def read_csv(path):
    start = time.perf_counter()
    n = 0
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f, delimiter=";"):
            n += 1
    report(n - 1, start)


if sys.argv[1] == "make":
    make(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == "xlsx":
    read_xlsx(sys.argv[2])
else:
    read_csv(sys.argv[2])
