#!/usr/bin/env python3
"""Generates the benchmark lists and reads them with Python's own readers.

  readers_baseline.py make FOLDER ROWS   writes lista.xlsx and lista.csv (12 columns)
  readers_baseline.py make-compartidos FOLDER ROWS
                                         writes lista_compartidos.xlsx, the same rows with their
                                         texts in the shared strings part, as Excel writes them
  readers_baseline.py make-extremes FOLDER
                                         writes ancha.xlsx, the widest sheet a source takes (2,000
                                         columns, 500 rows of numbers), and dispersa.xlsx, the
                                         sparsest (three cells at A1, BXX1 and A16778: a table of
                                         16,777 rows by 2,000 columns, just within the cells' budget)
  readers_baseline.py make-hostiles FOLDER
                                         writes the crafted files a source must refuse within its
                                         budgets: registro.csv (a header of two fields and one
                                         record of 40 MB of "1;"), lejanas60.xls and lejanas4.xls
                                         (60 and 4 sheets, each with a cell at A1 and one at
                                         IV65536) and texto_largo.xls (a cell of 20,000 characters)
  readers_baseline.py make-xls FOLDER ROWS
                                         writes lista.xls (Excel 97-2003, 12 columns, at most 65,535
                                         rows) with xlwt
  readers_baseline.py make-costosos FOLDER
                                         writes the files whose reading once cost more than it
                                         should: matrices.xlsx (1,000,000 array formulas A{r}:XFD{r}
                                         in a workbook marked fullCalcOnLoad), compartidas.xlsx
                                         (300,000 shared formulas, each its own group, of an
                                         expression 150 "+(" deep), lista.dbf (1,000,000 records of
                                         10 ASCII character fields, no code page mark) and
                                         lista_utf8.dbf (the same with a UTF-8 "Ñ" in every
                                         record)
  readers_baseline.py xlsx FILE          reads with openpyxl in read-only mode
  readers_baseline.py csv FILE           reads with the csv module
  readers_baseline.py bytes FILE         reads the file's bytes (the least any reader does)
Each reader prints rows=, seconds=, cpu= and peak_mb= as bench_readers does.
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


def list_row(i):
    return ["A%06d" % i, "Articulo numero %d de la lista" % i, "Marca %d" % (i % 50),
            "Rubro %d" % (i % 20), round(10 + i * 0.37, 2), round(12 + i * 0.41, 2), 21,
            "UN", "779%010d" % i, i % 1000, "Familia %d" % (i % 7), "Observacion %d" % i]


def make_shared(folder, rows):
    """lista.xlsx's rows with every text in xl/sharedStrings.xml (openpyxl writes inline texts)."""
    import zipfile
    from xml.sax.saxutils import escape
    os.makedirs(folder, exist_ok=True)
    header = ["CODIGO", "DESCRIPCION", "MARCA", "RUBRO", "PRECIO", "PRECIO2", "IVA", "UNIDAD",
              "BARRA", "STOCK", "FAMILIA", "OBS"]
    strings = {}
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    xml_type = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    with zipfile.ZipFile(os.path.join(folder, "lista_compartidos.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="%s.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%s.worksheet+xml"/>'
                   '<Override PartName="/xl/sharedStrings.xml" ContentType="%s.sharedStrings+xml"/></Types>'
                   % ((xml_type,) * 3))
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                  '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
        z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook %s xmlns:r="%s"><sheets>'
                                      '<sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rel, rel))
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as w:
            w.write(('<?xml version="1.0"?><worksheet %s><sheetData>' % ns).encode())
            for r, values in enumerate([header] + [list_row(i) for i in range(rows)], start=1):
                cells = []
                for c, v in enumerate(values):
                    ref = "%s%d" % (column_letters(c), r)
                    if isinstance(v, str):
                        cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, strings.setdefault(v, len(strings))))
                    else:
                        cells.append('<c r="%s"><v>%s</v></c>' % (ref, v))
                w.write(('<row r="%d">%s</row>' % (r, "".join(cells))).encode())
            w.write(b"</sheetData></worksheet>")
        with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as w:
            w.write(('<?xml version="1.0"?><sst %s uniqueCount="%d">' % (ns, len(strings))).encode())
            for text in strings:
                w.write(("<si><t>%s</t></si>" % escape(text)).encode())
            w.write(b"</sst>")


def column_letters(index):
    letters = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def write_sheet(path, rows):
    """A one-sheet workbook from {row number: [(column index, value)]}, numbers and inline texts."""
    import zipfile
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                           '<sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as w:
            w.write(b'<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            for r in sorted(rows):
                cells = []
                for c, v in rows[r]:
                    ref = "%s%d" % (column_letters(c), r)
                    if isinstance(v, str):
                        cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, v))
                    else:
                        cells.append('<c r="%s"><v>%s</v></c>' % (ref, v))
                w.write(('<row r="%d">%s</row>' % (r, "".join(cells))).encode())
            w.write(b"</sheetData></worksheet>")


def make_extremes(folder):
    os.makedirs(folder, exist_ok=True)
    wide = {1: [(c, "C%d" % (c + 1)) for c in range(2000)]}
    for r in range(2, 502):
        wide[r] = [(c, r * 10000 + c) for c in range(2000)]
    write_sheet(os.path.join(folder, "ancha.xlsx"), wide)
    write_sheet(os.path.join(folder, "dispersa.xlsx"),
                {1: [(0, "PRIMERA"), (1999, "ULTIMA")], 16778: [(0, "FIN")]})


def make_xls(folder, rows):
    import xlwt
    os.makedirs(folder, exist_ok=True)
    header = ["CODIGO", "DESCRIPCION", "MARCA", "RUBRO", "PRECIO", "PRECIO2", "IVA", "UNIDAD",
              "BARRA", "STOCK", "FAMILIA", "OBS"]
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Hoja1")
    for c, h in enumerate(header):
        sheet.write(0, c, h)
    for i in range(min(rows, 65535)):
        for c, v in enumerate(list_row(i)):
            sheet.write(i + 1, c, v)
    book.save(os.path.join(folder, "lista.xls"))


def make_hostiles(folder):
    import xlwt
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "registro.csv"), "wb") as f:
        f.write(b"A;B\n" + b"1;" * (20 * 1024 * 1024) + b"\n")
    for sheets in (60, 4):
        book = xlwt.Workbook(encoding="utf-8")
        for k in range(sheets):
            sheet = book.add_sheet("S%d" % (k + 1))
            sheet.write(0, 0, "A")
            sheet.write(65535, 255, "Z")
        book.save(os.path.join(folder, "lejanas%d.xls" % sheets))
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("S1")
    sheet.write(0, 0, "TEXTO")
    sheet.write(1, 0, "x" * 20000)
    book.save(os.path.join(folder, "texto_largo.xls"))


def write_formula_sheet(path, row_xml, rows, full_calc_on_load):
    """A one-sheet workbook whose row r is row_xml(r), streamed into the zip."""
    import zipfile
    calc = '<calcPr calcId="124519" fullCalcOnLoad="1"/>' if full_calc_on_load else ""
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                           '<sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets>%s</workbook>' % calc,
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as w:
            w.write(b'<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            block = []
            for r in range(1, rows + 1):
                block.append(row_xml(r))
                if len(block) == 10000:
                    w.write("".join(block).encode())
                    block = []
            w.write("".join(block).encode())
            w.write(b"</sheetData></worksheet>")


def write_dbf(path, rows, special):
    """A dBase III table of no code page mark: 10 character fields of 12 bytes, `special` (bytes)
    at the start of the second field of every record."""
    fields = ["CAMPO%d" % (k + 1) for k in range(10)]
    record_size = 1 + 12 * len(fields)
    header_size = 32 + 32 * len(fields) + 1
    head = bytes([0x03, 124, 3, 1]) + rows.to_bytes(4, "little")
    head += header_size.to_bytes(2, "little") + record_size.to_bytes(2, "little") + bytes(20)
    for name in fields:
        head += name.encode("ascii").ljust(11, b"\0") + b"C" + bytes(4) + bytes([12, 0]) + bytes(14)
    with open(path, "wb") as f:
        f.write(head + b"\r")
        block = []
        for r in range(rows):
            record = b" " + ("A%011d" % r).encode()
            record += (special + ("Art %d" % r).encode())[:12].ljust(12)
            for k in range(2, 10):
                record += ("C%d-%d" % (k, r % 1000)).encode().ljust(12)
            block.append(record)
            if len(block) == 10000:
                f.write(b"".join(block))
                block = []
        f.write(b"".join(block) + b"\x1a")


def make_costly(folder):
    os.makedirs(folder, exist_ok=True)
    write_formula_sheet(os.path.join(folder, "matrices.xlsx"),
                        lambda r: '<row r="%d"><c r="A%d"><f t="array" ref="A%d:XFD%d">1</f><v>0</v></c></row>'
                                  % (r, r, r, r), 1000000, True)
    deep = "+(" * 150 + "1" + ")" * 150
    write_formula_sheet(os.path.join(folder, "compartidas.xlsx"),
                        lambda r: '<row r="%d"><c r="A%d"><f t="shared" ref="A%d" si="%d">%s</f><v>1</v></c></row>'
                                  % (r, r, r, r - 1, deep), 300000, False)
    write_dbf(os.path.join(folder, "lista.dbf"), 1000000, b"")
    write_dbf(os.path.join(folder, "lista_utf8.dbf"), 1000000, "Ñ".encode("utf-8"))


def report(rows, start):
    usage = resource.getrusage(resource.RUSAGE_SELF)
    print("rows=%d seconds=%.3f cpu=%.3f peak_mb=%.1f" % (rows, time.perf_counter() - start,
                                                         usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0))


def read_bytes(path):
    start = time.perf_counter()
    with open(path, "rb") as f:
        data = f.read()
    report(len(data), start)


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
elif sys.argv[1] == "make-compartidos":
    make_shared(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == "make-extremes":
    make_extremes(sys.argv[2])
elif sys.argv[1] == "make-hostiles":
    make_hostiles(sys.argv[2])
elif sys.argv[1] == "make-costosos":
    make_costly(sys.argv[2])
elif sys.argv[1] == "make-xls":
    make_xls(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == "xlsx":
    read_xlsx(sys.argv[2])
elif sys.argv[1] == "bytes":
    read_bytes(sys.argv[2])
else:
    read_csv(sys.argv[2])
