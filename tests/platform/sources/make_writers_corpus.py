#!/usr/bin/python3
"""Remakes the supplier files of the tests of files read as their writers meant them
(data/escritores/): text, dBase and .xlsx files that other programs write in ways a list's source
must read, and LibreOffice's reading of each beside it.

Not run by the build or CI (which use the checked-in files): run it by hand on a Debian 12 machine
after

    apt-get install -y libreoffice-calc-nogui libreoffice-base-drivers gnumeric python3-openpyxl \
                       python3-xlsxwriter python3-dbf python3-xlwt python3-olefile

as `/usr/bin/python3 tests/platform/sources/make_writers_corpus.py [OUT] [--only GROUP ...]` (OUT
defaults to data/escritores/ beside this script; GROUP is one of the groups of cases in GROUPS
below, and only those are remade, so that the others keep their files byte for byte). Every case
is a folder, as a list's source folder is; its files are written by the program its name says where
the machine has it:

- Python's csv module (the usual writer of a supplier's ERP export), in UTF-8, Windows-1252 or the
  DOS code pages 850 and 437, with the folder's schema.ini where the case has one;
- python-dbf (dBase III and Visual FoxPro tables marked with their code page), cut short or with
  a lying record count by this script, as a copy that did not end leaves them;
- openpyxl (formulas without their results, the largest double, a time near midnight, error
  values in codes, descriptions and bar codes), xlsxwriter
  (texts with a carriage return, a control character and a literal "_x00F1_"; formulas written
  with their value and with an empty one), and LibreOffice
  (error values as formula results, in prices and, in .xls and .xlsx, in codes, descriptions and
  bar codes, and in the columns of a category, a family, a unit, a tax rate and a margin; a
  formula whose result is the empty text, in .xls and .xlsx, also where its only functions are
  ISREF and DATEVALUE; dBase tables exported in UTF-8 and in DOS code page 850, which LibreOffice
  marks with no code page);
- xlwt: formulas without their results (an empty text in their place), some of which could give
  the empty text and some of which could not, also in codes, descriptions and prices whose every
  formula could give a text; and error constants, two of them given by this script the code
  #GETTING_DATA (0x2B) has and one a code the format does not name, as LibreOffice's formula
  results given #GETTING_DATA are;
- gnumeric's `ssconvert`: an Excel 5/95 workbook (code page 1200) whose ASCII texts hold a
  vertical tab, beside one in UTF-16, and one whose ASCII texts hold a control byte in every
  second place;
- schema.ini as Notepad saves it in "Unicode" (UTF-16 with its byte-order mark) and in UTF-8 with
  its mark, and one with two sections for the file whose names differ only in case;
- by this script, byte for byte as the named program writes them: Excel's "Texto Unicode"
  (UTF-16LE with its BOM, TAB, CR LF), Excel's "sep=;" first line, a DOS end-of-file byte, and a
  sheet whose rows a hand edit left out of order.

Beside each case's main file, `<file>.libreoffice.tsv`: LibreOffice's reading of it, with the
import options that say what the case's schema.ini says (LibreOffice reads no schema.ini): one
`<table>` line, then `<table> TAB <cell> TAB <text>` for every cell LibreOffice shows something
in, as make_xls_corpus.py writes them; none where LibreOffice does not open the file.
"""
import csv
import datetime
import glob
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ARGS = sys.argv[1:]
ONLY = ARGS[ARGS.index("--only") + 1:] if "--only" in ARGS else []
PLACES = ARGS[:ARGS.index("--only")] if "--only" in ARGS else ARGS
OUT = os.path.abspath(PLACES[0]) if PLACES else os.path.join(HERE, "data", "escritores")
WORK = tempfile.mkdtemp(prefix="writers-corpus-")
PROFILE = "file://" + os.path.join(WORK, "profile")

# The supplier's list every text and dBase case writes: code, description, price.
ROWS = [
    ("A-001", "Tornillo ÑANDÚ caño", "12,50"),
    ("A-002", "Tuerca M6 zincada", "3,75"),
    ("A-003", "Arandela plana", "1.234,50"),
]
HEADER = ("CODIGO", "DESCRIPCION", "PRECIO")
# Code page 437 has no "Ú".
ROWS_437 = [("A-001", "Tornillo Ñandú caño ½", "12,50")] + ROWS[1:]

# LibreOffice's CSV export: every sheet to its own file, each field the text the cell shows (see
# make_xls_corpus.py).
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
# rtl_TextEncoding numbers of LibreOffice's CSV import.
UTF8, WINDOWS_1252, IBM_437, IBM_850, UCS2 = 76, 1, 3, 4, 65535


def soffice(*args):
    subprocess.run(["soffice", "-env:UserInstallation=" + PROFILE, "--headless", *args],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def keep_reading(path, infilter=None):
    """LibreOffice's reading of the file at `path`, written beside it as `<file>.libreoffice.tsv`."""
    folder = os.path.join(WORK, "lectura")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # A copy of a name of its own: LibreOffice names its output after its input.
    base = os.path.splitext(os.path.basename(path))[0]
    source = os.path.join(folder, os.path.basename(path))
    shutil.copyfile(path, source)
    options = ["--infilter=" + infilter] if infilter else []
    soffice(*options, "--convert-to", CSV_FILTER, "--outdir", os.path.join(folder, "csv"), source)
    lines = []
    readings = sorted(glob.glob(os.path.join(folder, "csv", "*.csv")))
    if not readings:
        # LibreOffice does not open it (7.4 opens no dBase table cut short or with a lying count).
        return
    for reading in readings:
        name = os.path.basename(reading)[:-len(".csv")]
        table = name[len(base) + 1:] if name.startswith(base + "-") else os.path.basename(path)
        lines.append(table)
        with open(reading, encoding="utf-8", newline="") as f:
            for r, fields in enumerate(csv.reader(f)):
                for c, text in enumerate(fields):
                    if text != "":
                        lines.append(f"{table}\t{column_name(c)}{r + 1}\t{escape(text)}")
    with open(path + ".libreoffice.tsv", "w", encoding="utf-8", newline="\n") as f:
        for line in lines:
            f.write(line + "\n")


def case(name):
    folder = os.path.join(OUT, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def write_csv(path, rows, encoding="utf-8", delimiter=";", header=HEADER, extra_field=False):
    """Python's csv module, as an ERP export writes with it (CR LF lines)."""
    with open(path, "w", encoding=encoding, newline="") as f:
        writer = csv.writer(f, delimiter=delimiter)
        if header:
            writer.writerow(header)
        for row in rows:
            writer.writerow(list(row) + ([""] if extra_field else []))


def write_schema_ini(folder, lines, encoding="cp1252", mark=b""):
    """As Notepad saves it: in the system's code page, or with `mark` (the byte-order mark) first."""
    with open(os.path.join(folder, "schema.ini"), "wb") as f:
        f.write(mark + "".join(line + "\r\n" for line in lines).encode(encoding))


def write_dbf(path, codepage, dbf_type="db3", rows=None, memo=False):
    import dbf
    campos = "CODIGO C(10); DESCRIPCIO C(40); PRECIO N(10,2)" + ("; NOTAS M" if memo else "")
    table = dbf.Table(path, campos, codepage=codepage, dbf_type=dbf_type)
    table.open(dbf.READ_WRITE)
    for code, description, price in rows or ROWS:
        record = (code, description, float(price.replace(".", "").replace(",", ".")))
        table.append(record + (("Nota de " + description,) if memo else ()))
    table.close()


# --- Text files ----------------------------------------------------------------------------------

def text_cases():
    # A text list whose folder also holds a dBase table.
    folder = case("csv_junto_a_dbf")
    write_csv(os.path.join(folder, "lista.csv"), ROWS)
    write_dbf(os.path.join(folder, "otra.dbf"), "cp1252", rows=[("Z-9", "Otra tabla", "1")])
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{UTF8},1")

    # DOS code pages, named by schema.ini: OEM (850 on a Spanish Windows) and a page number.
    folder = case("csv_oem")
    write_csv(os.path.join(folder, "lista.csv"), ROWS, encoding="cp850")
    write_schema_ini(folder, ["[lista.csv]", "ColNameHeader=True", "Format=Delimited(;)", "CharacterSet=OEM"])
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{IBM_850},1")
    folder = case("csv_pagina_437")
    write_csv(os.path.join(folder, "lista.csv"), ROWS_437, encoding="cp437")
    write_schema_ini(folder, ["[lista.csv]", "ColNameHeader=True", "Format=Delimited(;)", "CharacterSet=437"])
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{IBM_437},1")

    # Codes kept as text by schema.ini's columns, and two settings the program does not use.
    folder = case("csv_columnas_texto")
    write_csv(os.path.join(folder, "lista.csv"),
              [("00123", "0779000000017", "Codigo con ceros", "12,50", "01/03/2024"),
               ("00456", "0779000000024", "Otro con ceros", "3,75", "02/03/2024")],
              encoding="cp1252", header=("CODIGO", "EAN", "DESCRIPCION", "PRECIO", "FECHA"))
    write_schema_ini(folder, ["[lista.csv]", "ColNameHeader=True", "Format=Delimited(;)", "CharacterSet=ANSI",
                              "DecimalSymbol=,", "MaxScanRows=0", "CurrencySymbol=$",
                              "Col1=CODIGO Text", "Col2=EAN Text Width 13", "Col3=DESCRIPCION Text",
                              "Col4=PRECIO Double", "Col5=FECHA DateTime"])
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{WINDOWS_1252},1,1/2/2/2/3/2/4/1/5/1")

    # No header: the columns' names come from schema.ini.
    folder = case("txt_sin_titulos")
    write_csv(os.path.join(folder, "lista.txt"), ROWS, encoding="cp1252", delimiter="\t", header=None)
    write_schema_ini(folder, ["[lista.txt]", "ColNameHeader=False", "Format=TabDelimited", "CharacterSet=ANSI",
                              "Col1=CODIGO Text", "Col2=DESCRIPCION Text", "Col3=PRECIO Currency"])
    keep_reading(os.path.join(folder, "lista.txt"), f"Text - txt - csv (StarCalc):9,34,{WINDOWS_1252},1,1/2/2/2/3/1")

    # Fixed widths, as an old system's report writes them.
    folder = case("txt_ancho_fijo")
    with open(os.path.join(folder, "lista.txt"), "w", encoding="cp1252", newline="") as f:
        for code, description, price in ROWS:
            f.write(f"{code:<8}{description:<30}{price:>10}\r\n")
    write_schema_ini(folder, ["[lista.txt]", "ColNameHeader=False", "Format=FixedLength", "CharacterSet=ANSI",
                              "Col1=CODIGO Text Width 8", "Col2=DESCRIPCION Text Width 30",
                              "Col3=PRECIO Double Width 10"])
    keep_reading(os.path.join(folder, "lista.txt"), f"Text - txt - csv (StarCalc):FIX,34,{WINDOWS_1252},1,0/2/8/2/38/1")

    # An ERP's rows end in ";", its header does not.
    folder = case("csv_erp")
    with open(os.path.join(folder, "lista.csv"), "w", encoding="utf-8", newline="") as f:
        f.write(";".join(HEADER) + "\r\n")
        writer = csv.writer(f, delimiter=";")
        for row in ROWS:
            writer.writerow(list(row) + [""])
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{UTF8},1")

    # Excel's "sep=;" first line (Excel reads it and writes it back so).
    folder = case("csv_sep")
    with open(os.path.join(folder, "lista.csv"), "w", encoding="cp1252", newline="") as f:
        f.write("sep=;\r\n")
        csv.writer(f, delimiter=";").writerows([HEADER] + ROWS)
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{WINDOWS_1252},1")

    # One stray ";" in a description: that row has a field more than the header.
    folder = case("csv_campo_de_mas")
    write_csv(os.path.join(folder, "lista.csv"),
              [ROWS[0], ("A-002", "Tuerca", " M6 zincada", "3,75"), ROWS[2]])
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{UTF8},1")

    # Excel's "Texto Unicode": UTF-16LE with its BOM, TAB, CR LF, no quotes.
    folder = case("txt_unicode")
    text = "".join("\t".join(row) + "\r\n" for row in [HEADER] + ROWS)
    with open(os.path.join(folder, "lista.txt"), "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))
    keep_reading(os.path.join(folder, "lista.txt"), f"Text - txt - csv (StarCalc):9,34,{UCS2},1")

    # A DOS program's end-of-file byte, and a last line of blanks.
    folder = case("csv_fin_dos")
    write_csv(os.path.join(folder, "lista.csv"), ROWS, encoding="cp1252")
    with open(os.path.join(folder, "lista.csv"), "ab") as f:
        f.write(b"\x1a")
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{WINDOWS_1252},1")
    folder = case("csv_linea_en_blanco")
    write_csv(os.path.join(folder, "lista.csv"), ROWS)
    with open(os.path.join(folder, "lista.csv"), "ab") as f:
        f.write(b"   \r\n")
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{UTF8},1")


# --- dBase tables --------------------------------------------------------------------------------

def dbase_cases():
    for name, codepage, dbf_type, memo in (("dbf_850", "cp850", "db3", False),
                                           ("dbf_437", "cp437", "db3", False),
                                           ("dbf_1252_foxpro", "cp1252", "vfp", True)):
        folder = case(name)
        write_dbf(os.path.join(folder, "lista.dbf"), codepage, dbf_type,
                  rows=ROWS_437 if codepage == "cp437" else ROWS, memo=memo)
        keep_reading(os.path.join(folder, "lista.dbf"))

    # Cut short in its third record, and a header that counts ten records of three.
    folder = case("dbf_cortada")
    path = os.path.join(folder, "lista.dbf")
    write_dbf(path, "cp850")
    with open(path, "rb") as f:
        data = f.read()
    header_size = int.from_bytes(data[8:10], "little")
    record_size = int.from_bytes(data[10:12], "little")
    with open(path, "wb") as f:
        f.write(data[:header_size + 2 * record_size + record_size // 2])
    keep_reading(path)
    folder = case("dbf_cuenta_mayor")
    path = os.path.join(folder, "lista.dbf")
    write_dbf(path, "cp850")
    with open(path, "r+b") as f:
        f.seek(4)
        f.write((10).to_bytes(4, "little"))
    keep_reading(path)


def write_unmarked_dbf(path, rows, encoding, width=40):
    """A dBase III table of no language mark, as DOS programs write one: CODIGO, DESCRIPCIO and
    PRECIO, the descriptions in `encoding` (bytes past the field's width cut, a character
    included)."""
    fields = [("CODIGO", "C", 10, 0), ("DESCRIPCIO", "C", width, 0), ("PRECIO", "N", 10, 2)]
    record_size = 1 + sum(f[2] for f in fields)
    header_size = 32 + 32 * len(fields) + 1
    today = datetime.date(2024, 3, 1)
    head = bytes([0x03, today.year - 1900, today.month, today.day]) + len(rows).to_bytes(4, "little")
    head += header_size.to_bytes(2, "little") + record_size.to_bytes(2, "little") + bytes(20)
    for name, kind, length, decimals in fields:
        head += name.encode("ascii").ljust(11, b"\0") + kind.encode("ascii") + bytes(4)
        head += bytes([length, decimals]) + bytes(14)
    body = b""
    for code, description, price in rows:
        amount = float(price.replace(".", "").replace(",", "."))
        body += b" " + code.encode("ascii").ljust(10)
        body += description.encode(encoding)[:width].ljust(width) + f"{amount:10.2f}".encode("ascii")
    with open(path, "wb") as f:
        f.write(head + b"\r" + body + b"\x1a")


def dbase_sign_cases():
    """Unmarked DOS tables (IBM 850) whose only characters past ASCII are technical signs (90°,
    m³, ±5%, 2×4), and Spanish rows beside a row of box-drawing lines; an unmarked UTF-8 table one
    of whose descriptions its field's width cuts in the middle of a character."""
    folder = case("dbf_850_signos")
    write_unmarked_dbf(os.path.join(folder, "lista.dbf"),
                       [("T-001", "CODO PVC 90° 110 MM", "12,50"), ("T-002", "ARENA m³", "3,75"),
                        ("T-003", "RESISTENCIA ±5%", "1.234,50"), ("T-004", "TABLA 2×4", "2,00")], "cp850")
    keep_reading(os.path.join(folder, "lista.dbf"))
    folder = case("dbf_850_recuadro")
    write_unmarked_dbf(os.path.join(folder, "lista.dbf"),
                       [("B-001", "CAÑO PVC 1/2", "12,50"), ("B-002", "═" * 15 + "─" * 15, "0,00"),
                        ("B-003", "AÑO 2000", "3,75"), ("B-004", "PIÑON", "1.234,50")], "cp850")
    keep_reading(os.path.join(folder, "lista.dbf"))
    folder = case("dbf_utf8_cortada")
    write_unmarked_dbf(os.path.join(folder, "lista.dbf"),
                       [("U-001", "Tornillo ÑANDÚ caño", "12,50"), ("U-002", "Tuerca M6 zincada", "3,75"),
                        ("U-003", "Arandela de acero inoxidable para el caño", "1.234,50")], "utf-8")
    keep_reading(os.path.join(folder, "lista.dbf"), f"dBase:{UTF8}")


# --- Workbooks -----------------------------------------------------------------------------------

def openpyxl_cases():
    import openpyxl
    import sys as system

    folder = case("xlsx_formulas_openpyxl")
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Hoja1"
    sheet.append(HEADER)
    sheet.append(["F-001", "Formula uno", "=2*3"])
    sheet.append(["F-002", "Formula dos", "=C2+1"])
    sheet.append(["F-003", "Con valor", 4.5])
    book.save(os.path.join(folder, "lista.xlsx"))
    keep_reading(os.path.join(folder, "lista.xlsx"))

    folder = case("xlsx_extremos_openpyxl")
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Hoja1"
    sheet.append(HEADER + ("ALTA",))
    sheet.append(["E-001", "El mayor double", system.float_info.max, datetime.datetime(2024, 3, 1, 10, 0)])
    sheet.append(["E-002", "Casi medianoche", 7.25, datetime.datetime(2024, 3, 1, 23, 59, 59, 600000)])
    sheet.append(["E-003", "Hora sola", 8.5, datetime.time(23, 59, 59, 700000)])
    book.save(os.path.join(folder, "lista.xlsx"))
    keep_reading(os.path.join(folder, "lista.xlsx"))

    # A hand edit that left row 3 after row 4 (rewritten in the sheet's XML as it stands).
    folder = case("xlsx_filas_desordenadas")
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Hoja1"
    sheet.append(HEADER)
    for code, description, price in ROWS:
        sheet.append([code, description, float(price.replace(".", "").replace(",", "."))])
    plain = os.path.join(WORK, "ordenada.xlsx")
    book.save(plain)
    path = os.path.join(folder, "lista.xlsx")
    with zipfile.ZipFile(plain) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                text = data.decode("utf-8")
                start = text.index('<row r="3"')
                middle = text.index('<row r="4"')
                end = text.index("</row>", middle) + len("</row>")
                text = text[:start] + text[middle:end] + text[start:middle] + text[end:]
                data = text.encode("utf-8")
            target.writestr(item, data)
    keep_reading(path)


def xlsxwriter_cases():
    import xlsxwriter
    folder = case("xlsx_escapes_xlsxwriter")
    book = xlsxwriter.Workbook(os.path.join(folder, "lista.xlsx"))
    sheet = book.add_worksheet("Hoja1")
    for r, row in enumerate([HEADER,
                             ("X-001", "Tuerca M6\r\nzincada", 3.75),
                             ("X-002", "Arandela_x00F1_ plana", 1.5),
                             ("X-003", "Campana\x07 sonora", 2.25)]):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    book.close()
    keep_reading(os.path.join(folder, "lista.xlsx"))


def libreoffice_document(rows):
    """A flat ODS document of one sheet, "Hoja1": floats are numbers, "of:=..." formulas."""
    from xml.sax.saxutils import escape as xml_escape, quoteattr
    cells = []
    for row in rows:
        xml = ""
        for value in row:
            if isinstance(value, float):
                xml += f'<table:table-cell office:value-type="float" office:value="{value}"/>'
            elif value.startswith("of:="):
                xml += f'<table:table-cell table:formula={quoteattr(value)}/>'
            else:
                xml += (f'<table:table-cell office:value-type="string"><text:p>{xml_escape(value)}</text:p>'
                        '</table:table-cell>')
        cells.append(f"<table:table-row>{xml}</table:table-row>")
    fods = os.path.join(WORK, "lista.fods")
    with open(fods, "w", encoding="utf-8") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Hoja1">{"".join(cells)}</table:table>
</office:spreadsheet></office:body></office:document>
""")
    return fods


def libreoffice_cases():
    folder = case("xlsx_errores_lo")
    fods = libreoffice_document([("CODIGO", "DESCRIPCION", "PRECIO"),
                                 ("R-001", "Sin dato", "of:=NA()"),
                                 ("R-002", "Division por cero", "of:=1/0"),
                                 ("R-003", "Con precio", 5.5)])
    soffice("--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", folder, fods)
    keep_reading(os.path.join(folder, "lista.xlsx"))


# A list whose codes, descriptions and bar codes hold error values: two rows whose code is #N/A
# (the same text, two products), a code whose row was deleted (#REF!), descriptions #N/A and
# #DIV/0!, a bar code #N/A, beside rows that hold none.
ERROR_ROWS = [HEADER + ("EAN",),
              ("#N/A", "Codigo no disponible", 10.5, "7790000000017"),
              ("#N/A", "Otro codigo no disponible", 11.5, "7790000000024"),
              ("#REF!", "Codigo de fila borrada", 12.5, "7790000000031"),
              ("E-004", "#N/A", 13.5, "7790000000048"),
              ("E-005", "#DIV/0!", 14.5, "7790000000055"),
              ("E-006", "Barra no disponible", 15.5, "#N/A"),
              ("E-007", "Sin errores", 16.5, "7790000000079")]


def libreoffice_error_code_cases():
    """The error rows as LibreOffice saves them in .xlsx and .xls: each error the result of a
    formula (NA(), 1/0, a reference to a deleted row)."""
    formulas = {"#N/A": "of:=NA()", "#DIV/0!": "of:=1/0", "#REF!": "of:=[.#REF!]"}
    rows = [tuple(formulas.get(value, value) for value in row) for row in ERROR_ROWS]
    for name, extension, export in (("xlsx_errores_codigo_lo", "xlsx", "xlsx:Calc MS Excel 2007 XML"),
                                    ("xls_errores_codigo_lo", "xls", "xls:MS Excel 97")):
        folder = case(name)
        soffice("--convert-to", export, "--outdir", folder, libreoffice_document(rows))
        keep_reading(os.path.join(folder, "lista." + extension))


def openpyxl_error_code_cases():
    """The error rows as openpyxl writes them, each error a constant of its own cell type; and a
    code that is a formula whose result openpyxl does not store."""
    import openpyxl
    folder = case("xlsx_errores_codigo_openpyxl")
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Hoja1"
    for row in ERROR_ROWS:
        sheet.append(row)
    sheet.append(['="E-"&"008"', "Codigo de formula", 17.5, "7790000000086"])
    book.save(os.path.join(folder, "lista.xlsx"))
    keep_reading(os.path.join(folder, "lista.xlsx"))


def libreoffice_empty_text_cases():
    """A margin column whose every formula gives the empty text (=IF(C2>99999;"caro";"")), as
    LibreOffice saves it in .xls and in .xlsx: a result it keeps, an empty cell."""
    rows = [HEADER + ("UTILIDAD",)]
    for r, (code, description, price) in enumerate([("V-001", "Formula vacia uno", 12.5),
                                                    ("V-002", "Formula vacia dos", 3.75)], start=2):
        rows.append((code, description, price, f'of:=IF([.C{r}]>99999;"caro";"")'))
    for name, extension, export in (("xls_formula_texto_vacio_lo", "xls", "xls:MS Excel 97"),
                                    ("xlsx_formula_texto_vacio_lo", "xlsx", "xlsx:Calc MS Excel 2007 XML")):
        folder = case(name)
        soffice("--convert-to", export, "--outdir", folder, libreoffice_document(rows))
        keep_reading(os.path.join(folder, "lista." + extension))


def libreoffice_dbase_cases():
    """LibreOffice's dBase export writes the language mark 0 (no code page) whatever character set
    it is given: here UTF-8 and DOS code page 850, from a CSV of the list (prices as numbers)."""
    source = os.path.join(WORK, "lista.csv")
    write_csv(source, [(code, description, price.replace(".", "").replace(",", "."))
                       for code, description, price in ROWS],
              delimiter=",", header=("CODIGO", "DESCRIPCIO", "PRECIO"))
    for name, charset in (("dbf_lo_utf8", UTF8), ("dbf_lo_850", IBM_850)):
        folder = case(name)
        soffice(f"--infilter=Text - txt - csv (StarCalc):44,34,{UTF8},1", "--convert-to", f"dbf:dBase:{charset}",
                "--outdir", folder, source)
        # (LibreOffice reads a table of no mark in code page 850; told the character set it wrote,
        # it reads the UTF-8 one as written.)
        keep_reading(os.path.join(folder, "lista.dbf"), f"dBase:{charset}")


def gnumeric_cases():
    """gnumeric's Excel 5/95 workbook under code page 1200 (from LibreOffice's .xls of a CSV, as
    make_xls_corpus.py makes its gnumeric workbooks): an ASCII text in one byte a character, a
    vertical tab in it (a soft line break pasted from a word processor) before an even or odd
    place, beside a text gnumeric writes in UTF-16."""
    folder = case("xls_biff5_control_gnumeric")
    source = os.path.join(WORK, "Hoja1.csv")
    with open(source, "w", encoding="utf-8", newline="") as f:
        csv.writer(f).writerows([HEADER,
                                 ("C-001", "Arandela\x0bplana", "1.5"),
                                 ("C-002", "Clavo\x0bde acero", "2.25"),
                                 ("C-003", "Tuerca ÑANDÚ", "3.75")])
    soffice(f"--infilter=Text - txt - csv (StarCalc):44,34,{UTF8},1", "--convert-to", "xls", "--outdir", WORK,
            source)
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff7", os.path.join(WORK, "Hoja1.xls"),
                    os.path.join(folder, "lista.xls")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    keep_reading(os.path.join(folder, "lista.xls"))


def xlwt_cases():
    """xlwt writes every formula with the empty text in place of its result, which it does not
    compute: a price (2*5) whose expression cannot give a text, beside notes whose IF can."""
    import xlwt
    folder = case("xls_formulas_xlwt")
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Hoja1")
    for r, row in enumerate([HEADER + ("NOTA",),
                             ("W-001", "Formula de precio", xlwt.Formula("2*5"), xlwt.Formula('IF(C2>100,"caro","")')),
                             ("W-002", "Precio escrito", 4.5, xlwt.Formula('IF(C3>100,"caro","")'))]):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    book.save(os.path.join(folder, "lista.xls"))
    keep_reading(os.path.join(folder, "lista.xls"))


def xlwt_text_formula_cases():
    """xlwt's formulas without their results where every formula of the workbook could give a
    text: a price IF(C2>0,C2*2,""), a code "XL-002"&"" and a description of an IF, beside a row of
    constants."""
    import xlwt
    folder = case("xls_formulas_texto_xlwt")
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Hoja1")
    for r, row in enumerate([("CODIGO", "DESCRIPCION", "COSTO", "PRECIO"),
                             ("XL-001", "Precio de formula", 100.0, xlwt.Formula('IF(C2>0,C2*2,"")')),
                             (xlwt.Formula('"XL-002"&""'), "Codigo de formula", 10.5,
                              xlwt.Formula('IF(C3>0,C3*2,"")')),
                             ("XL-003", xlwt.Formula('IF(C4>0,"Descripcion de formula","")'), 7.0, 14.0),
                             ("XL-004", "Sin formulas", 5.0, 10.0)]):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    book.save(os.path.join(folder, "lista.xls"))
    keep_reading(os.path.join(folder, "lista.xls"))


def rewrite_error_codes(path, record, codes):
    """Gives the error cells of `record` (0x0205, an error constant; 0x0006, a formula whose result
    is an error) the codes in turn, in the workbook stream as it stands (no record changes size)."""
    import olefile
    import struct
    with olefile.OleFileIO(path, write_mode=True) as ole:
        data = bytearray(ole.openstream("Workbook").read())
        at, k = 0, 0
        while at + 4 <= len(data):
            kind, length = struct.unpack_from("<HH", data, at)
            if kind == 0 and length == 0:
                break
            body = at + 4
            if kind == record == 0x0205 and data[body + 7] == 1:
                data[body + 6] = codes[k % len(codes)]
                k += 1
            elif kind == record == 0x0006 and data[body + 6] == 2 and data[body + 12:body + 14] == b"\xff\xff":
                data[body + 8] = codes[k % len(codes)]
                k += 1
            at += 4 + length
        ole.write_stream("Workbook", bytes(data))


def getting_data_cases():
    """#GETTING_DATA (0x2B): as error constants (xlwt's, given the code by this script) in a code, a
    price and a column the list does not read, beside a code the format does not name there; and
    as formula results (LibreOffice's NA(), given the code) in a code, a price and a note."""
    import xlwt
    folder = case("xls_getting_data_constantes")
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Hoja1")
    for r, row in enumerate([HEADER + ("NOTA",),
                             ("K-001", "Nota getting data", 5.5, None),
                             ("K-002", "Nota de error desconocido", 6.5, None),
                             (None, "Codigo getting data", 7.5, "a"),
                             ("K-004", "Precio getting data", None, "b"),
                             ("K-005", "Sin errores", 8.5, "c")]):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
    for r, c in ((1, 3), (2, 3), (3, 0), (4, 2)):
        sheet.row(r).set_cell_error(c, 0x2A)
    book.save(os.path.join(folder, "lista.xls"))
    rewrite_error_codes(os.path.join(folder, "lista.xls"), 0x0205, [0x2B, 0x30, 0x2B, 0x2B])
    keep_reading(os.path.join(folder, "lista.xls"))

    folder = case("xls_getting_data_formulas_lo")
    rows = [HEADER + ("NOTA",),
            ("L-001", "Nota getting data", 5.5, "of:=NA()"),
            ("of:=NA()", "Codigo getting data", 6.5, "a"),
            ("L-003", "Precio getting data", "of:=NA()", "b"),
            ("L-004", "Sin errores", 7.5, "c")]
    soffice("--convert-to", "xls:MS Excel 97", "--outdir", folder, libreoffice_document(rows))
    rewrite_error_codes(os.path.join(folder, "lista.xls"), 0x0006, [0x2B])
    keep_reading(os.path.join(folder, "lista.xls"))


def libreoffice_isref_datevalue_cases():
    """A margin and a note whose formulas give the empty text and use no function but IF, ISREF and
    DATEVALUE, as LibreOffice saves them in .xls and in .xlsx: results it keeps, empty cells."""
    rows = [HEADER + ("UTILIDAD", "NOTA")]
    for r, (code, description, price) in enumerate([("D-001", "Formula ISREF", 12.5),
                                                    ("D-002", "Formula DATEVALUE", 3.75)], start=2):
        rows.append((code, description, price, f'of:=IF(ISREF([.C{r}]);"";1)',
                     'of:=IF(DATEVALUE("2024-03-01")>0;"";"x")'))
    for name, extension, export in (("xls_isref_datevalue_lo", "xls", "xls:MS Excel 97"),
                                    ("xlsx_isref_datevalue_lo", "xlsx", "xlsx:Calc MS Excel 2007 XML")):
        folder = case(name)
        soffice("--convert-to", export, "--outdir", folder, libreoffice_document(rows))
        keep_reading(os.path.join(folder, "lista." + extension))


def gnumeric_control_pair_cases():
    """gnumeric's Excel 5/95 workbook under code page 1200 whose ASCII texts hold a control byte in
    every second place ("x" and a vertical tab, "A\x01B\x02"), beside a Cyrillic text gnumeric
    writes in UTF-16 whose bytes hold no zero and none past 0x7F."""
    folder = case("xls_biff5_control_pares_gnumeric")
    source = os.path.join(WORK, "Hoja1.csv")
    with open(source, "w", encoding="utf-8", newline="") as f:
        csv.writer(f).writerows([HEADER,
                                 ("P-001", "x\x0b", "1.5"),
                                 ("P-002", "A\x01B\x02", "2.25"),
                                 ("P-003", "Привет", "3.75")])
    soffice(f"--infilter=Text - txt - csv (StarCalc):44,34,{UTF8},1", "--convert-to", "xls", "--outdir", WORK,
            source)
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff7", os.path.join(WORK, "Hoja1.xls"),
                    os.path.join(folder, "lista.xls")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    keep_reading(os.path.join(folder, "lista.xls"))


def xlsxwriter_empty_value_cases():
    """xlsxwriter's formulas with the value the program gave them and with an empty one
    (<f>..</f><v></v>, no type: no result, which LibreOffice computes on opening), in a price and
    in a note the list does not read."""
    import xlsxwriter
    folder = case("xlsx_formula_vacia_xlsxwriter")
    book = xlsxwriter.Workbook(os.path.join(folder, "lista.xlsx"))
    sheet = book.add_worksheet("Hoja1")
    sheet.write_row(0, 0, HEADER + ("NOTA",))
    sheet.write_row(1, 0, ("Y-001", "Precio con valor"))
    sheet.write_formula(1, 2, "=2*4", None, 8)
    sheet.write_row(2, 0, ("Y-002", "Precio sin valor"))
    sheet.write_formula(2, 2, "=2*5", None, "")
    sheet.write_row(3, 0, ("Y-003", "Nota sin valor", 3.5))
    sheet.write_formula(3, 3, '=IF(C4>100,"caro","")', None, "")
    book.close()
    keep_reading(os.path.join(folder, "lista.xlsx"))


def libreoffice_error_field_cases():
    """Error values (formula results) in the columns of a category, a family, a unit, a tax rate
    and a margin, one row each, beside a row that holds none, as LibreOffice saves them in .xlsx
    and .xls."""
    header = HEADER + ("RUBRO", "FAMILIA", "UNIDAD", "IVA", "UTILIDAD")
    good = ("Herrajes", "Tornillos", "Unidad", 21.0, 30.0)
    rows = [header]
    for k, (description, column, formula) in enumerate([("Rubro con error", 0, "of:=1/0"),
                                                        ("Familia con error", 1, "of:=NA()"),
                                                        ("Unidad con error", 2, "of:=NA()"),
                                                        ("Iva con error", 3, "of:=1/0"),
                                                        ("Utilidad con error", 4, "of:=NA()")], start=1):
        values = list(good)
        values[column] = formula
        rows.append((f"M-00{k}", description, 10.0 + k) + tuple(values))
    rows.append(("M-006", "Sin errores", 16.5) + good)
    for name, extension, export in (("xlsx_errores_campos_lo", "xlsx", "xlsx:Calc MS Excel 2007 XML"),
                                    ("xls_errores_campos_lo", "xls", "xls:MS Excel 97")):
        folder = case(name)
        soffice("--convert-to", export, "--outdir", folder, libreoffice_document(rows))
        keep_reading(os.path.join(folder, "lista." + extension))


def gnumeric_copy(source, target, biff):
    """gnumeric's copy of the workbook at `source` (ssconvert), in Excel 5/95 (biff7) or 97-2003
    (biff8)."""
    subprocess.run(["ssconvert", f"--export-type=Gnumeric_Excel:excel_{biff}", source, target],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def unary_plus_cases():
    """A short description that is =+E2, unary plus over a note whose formula gives the empty text,
    and =+E3 over a note "texto", as LibreOffice saves them in .xls and .xlsx, and gnumeric's
    Excel 97-2003 copy of LibreOffice's .xls."""
    rows = [HEADER + ("ABREVIADA", "NOTA"),
            ("U-001", "Abreviada de vacio", 12.5, "of:=+[.E2]", 'of:=IF([.C2]>99999;"caro";"")'),
            ("U-002", "Abreviada de texto", 3.75, "of:=+[.E3]", "texto")]
    for name, extension, export in (("xls_mas_unario_lo", "xls", "xls:MS Excel 97"),
                                    ("xlsx_mas_unario_lo", "xlsx", "xlsx:Calc MS Excel 2007 XML")):
        folder = case(name)
        soffice("--convert-to", export, "--outdir", folder, libreoffice_document(rows))
        keep_reading(os.path.join(folder, "lista." + extension))
    folder = case("xls_mas_unario_gnumeric")
    gnumeric_copy(os.path.join(OUT, "xls_mas_unario_lo", "lista.xls"), os.path.join(folder, "lista.xls"), "biff8")
    keep_reading(os.path.join(folder, "lista.xls"))


def gnumeric_empty_result_cases():
    """gnumeric's workbooks whose every formula gives the empty text (a margin of IFERROR(1/0;"")
    and one of T(C2)), in Excel 5/95 and 97-2003: gnumeric writes no RECALCID, and SAVERECALC 1
    (it computed them before it saved)."""
    for kind, formula in (("iferror", 'of:=IFERROR(1/0;"")'), ("t", "of:=T([.C{r}])")):
        rows = [HEADER + ("UTILIDAD",)]
        for r, (code, description, price) in enumerate([("G-001", "Margen vacio uno", 12.5),
                                                        ("G-002", "Margen vacio dos", 3.75)], start=2):
            rows.append((code, description, price, formula.format(r=r)))
        soffice("--convert-to", "xls:MS Excel 97", "--outdir", WORK, libreoffice_document(rows))
        for biff, version in (("biff7", "biff5"), ("biff8", "biff8")):
            folder = case(f"xls_{kind}_vacio_gnumeric_{version}")
            gnumeric_copy(os.path.join(WORK, "lista.xls"), os.path.join(folder, "lista.xls"), biff)
            keep_reading(os.path.join(folder, "lista.xls"))


def write_xlsx(path, sheet_rows, full_calc_on_load=False):
    """An .xlsx of one sheet, "Hoja1", written by hand: `sheet_rows` is the XML of its rows."""
    calc = '<calcPr calcId="124519" fullCalcOnLoad="1"/>' if full_calc_on_load else ""
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '</Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            f'<sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets>{calc}</workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            f'<sheetData>{sheet_rows}</sheetData></worksheet>',
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
        for name, text in parts.items():
            book.writestr(name, text)


def hand_made_text_formula_cases():
    """Formulas typed t="str" whose stored value is empty, as a hand-made or converted .xlsx holds
    them: a price D2*2 stored as <v></v>, as <v/>, with no <v>, and as a shared formula's second
    cell (its first keeps 24); a code "V-"&"003" stored as <v></v>; a note whose IF gives the empty
    text; a row of constants."""
    def text(ref, value):
        return f'<c r="{ref}" t="inlineStr"><is><t>{value}</t></is></c>'

    def row(r, *cells):
        return f'<row r="{r}">{"".join(cells)}</row>'

    rows = [row(1, *(text(f"{c}1", v) for c, v in zip("ABCDE", ("CODIGO", "DESCRIPCION", "PRECIO", "COSTO",
                                                                   "NOTA")))),
            row(2, text("A2", "H-001"), text("B2", "Precio v vacio"),
                '<c r="C2" t="str"><f>D2*2</f><v></v></c>', '<c r="D2"><v>12</v></c>'),
            row(3, text("A3", "H-002"), text("B3", "Precio v cerrado"),
                '<c r="C3" t="str"><f>D3*2</f><v/></c>', '<c r="D3"><v>12</v></c>'),
            row(4, text("A4", "H-003"), text("B4", "Precio sin v"),
                '<c r="C4" t="str"><f>D4*2</f></c>', '<c r="D4"><v>12</v></c>'),
            row(5, text("A5", "H-004"), text("B5", "Precio compartido"),
                '<c r="C5"><f t="shared" ref="C5:C6" si="0">D5*2</f><v>24</v></c>', '<c r="D5"><v>12</v></c>'),
            row(6, text("A6", "H-005"), text("B6", "Precio hijo compartido"),
                '<c r="C6" t="str"><f t="shared" si="0"/><v></v></c>', '<c r="D6"><v>12</v></c>'),
            row(7, '<c r="A7" t="str"><f>"V-"&amp;"003"</f><v></v></c>', text("B7", "Codigo de formula"),
                '<c r="C7"><v>5</v></c>'),
            row(8, text("A8", "H-007"), text("B8", "Nota vacia"), '<c r="C8"><v>7.5</v></c>',
                '<c r="E8" t="str"><f>IF(C8&gt;0,"","x")</f><v></v></c>'),
            row(9, text("A9", "H-008"), text("B9", "Sin formulas"), '<c r="C9"><v>9</v></c>')]
    folder = case("xlsx_formulas_str_vacias")
    write_xlsx(os.path.join(folder, "lista.xlsx"), "".join(rows))
    keep_reading(os.path.join(folder, "lista.xlsx"))


def xlsxwriter_array_cases():
    """xlsxwriter's array formula {=D2:D4*2} in the prices (every cell after the first stores 0,
    the first the value the program gave it) in a workbook marked fullCalcOnLoad, beside a row of
    constants."""
    import xlsxwriter
    folder = case("xlsx_matriz_xlsxwriter")
    book = xlsxwriter.Workbook(os.path.join(folder, "lista.xlsx"))
    sheet = book.add_worksheet("Hoja1")
    sheet.write_row(0, 0, HEADER + ("COSTO",))
    for r, (code, description, cost) in enumerate([("Z-001", "Matriz uno", 6), ("Z-002", "Matriz dos", 6),
                                                   ("Z-003", "Matriz tres", 7)], start=1):
        sheet.write_row(r, 0, (code, description))
        sheet.write_number(r, 3, cost)
    sheet.write_array_formula(1, 2, 3, 2, "{=D2:D4*2}", None, 12)
    sheet.write_row(4, 0, ("Z-004", "Sin formulas", 9.5))
    book.close()
    keep_reading(os.path.join(folder, "lista.xlsx"))


def long_code_cases():
    """Codes of 17 digits as number cells, 12345678901234567 and 12345678901234568: written with
    every digit (no double holds them) in an .xlsx made by hand; openpyxl writes Python's integers
    through a double, with 16 digits ("1.234567890123457e+16", both alike); xlwt writes them as the
    doubles they round to. None of the last two holds the codes."""
    import openpyxl
    import xlwt
    rows = [("12345678901234567", "Codigo largo uno", 10.5), ("12345678901234568", "Codigo largo dos", 11.5),
            ("1234567", "Codigo corto", 12.5)]
    folder = case("xlsx_codigos_largos")
    sheet_rows = '<row r="1"><c r="A1" t="inlineStr"><is><t>CODIGO</t></is></c>' \
                 '<c r="B1" t="inlineStr"><is><t>DESCRIPCION</t></is></c>' \
                 '<c r="C1" t="inlineStr"><is><t>PRECIO</t></is></c></row>'
    for r, (code, description, price) in enumerate(rows, start=2):
        sheet_rows += (f'<row r="{r}"><c r="A{r}"><v>{code}</v></c>'
                       f'<c r="B{r}" t="inlineStr"><is><t>{description}</t></is></c>'
                       f'<c r="C{r}"><v>{price}</v></c></row>')
    write_xlsx(os.path.join(folder, "lista.xlsx"), sheet_rows)
    keep_reading(os.path.join(folder, "lista.xlsx"))
    folder = case("xlsx_codigos_largos_openpyxl")
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Hoja1"
    sheet.append(HEADER)
    for code, description, price in rows:
        sheet.append([int(code), description, price])
    book.save(os.path.join(folder, "lista.xlsx"))
    keep_reading(os.path.join(folder, "lista.xlsx"))
    folder = case("xls_codigos_largos_xlwt")
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Hoja1")
    for r, row in enumerate([HEADER] + [(float(code), description, price) for code, description, price in rows]):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    book.save(os.path.join(folder, "lista.xls"))
    keep_reading(os.path.join(folder, "lista.xls"))


def gnumeric_text_edge_cases():
    """gnumeric's Excel 5/95 workbook under code page 1200 whose ASCII texts hold a blank's or a
    Latin letter's control byte in every second place ("x\\vy\\v", "A\\x01B\\x01C\\x01"), beside
    texts of one Cyrillic and one Thai letter, which gnumeric writes in UTF-16 (two bytes that
    are ASCII too)."""
    folder = case("xls_biff5_bordes_gnumeric")
    source = os.path.join(WORK, "Hoja1.csv")
    with open(source, "w", encoding="utf-8", newline="") as f:
        csv.writer(f).writerows([HEADER,
                                 ("Q-001", "x\x0by\x0b", "1.5"),
                                 ("Q-002", "A\x01B\x01C\x01", "2.25"),
                                 ("Q-003", "Я", "3.75"),
                                 ("Q-004", "ก", "4.5")])
    soffice(f"--infilter=Text - txt - csv (StarCalc):44,34,{UTF8},1", "--convert-to", "xls", "--outdir", WORK,
            source)
    gnumeric_copy(os.path.join(WORK, "Hoja1.xls"), os.path.join(folder, "lista.xls"), "biff7")
    keep_reading(os.path.join(folder, "lista.xls"))


# Functions that give the empty text, as LibreOffice writes them (ODF syntax); each a note of its
# own row.
EMPTY_TEXT_FUNCTIONS = [
    'T([.C{r}])', 'TRIM("")', 'MID("";1;1)', 'LEFT("";1)', 'RIGHT("";1)', 'SUBSTITUTE("";"a";"b")',
    'REPT("x";0)', 'CONCATENATE("";"")', 'UPPER("")', 'LOWER("")', 'PROPER("")', 'CLEAN("")',
    'REPLACE("";1;0;"")', 'CHOOSE(1;"";"x")', 'IF([.C{r}]>0;"";"x")', 'IFERROR(1/0;"")', 'IFNA(NA();"")',
    '"" & ""', '+[.E{r}]', 'INDEX([.E{r}];1;1)', 'VLOOKUP("V";[.F{r}]:[.G{r}];2;0)',
    'HLOOKUP("V";[.F{r}]:[.F{r}];1;0)&""', 'LOOKUP("V";[.F{r}];[.G{r}])', 'OFFSET([.E{r}];0;0)',
    'INDIRECT("E{r}")', 'TEXT([.C{r}];"")', 'T(1)', 'LEFTB("";1)', 'MIDB("";1;1)', 'RIGHTB("";1)',
]


def libreoffice_empty_function_cases():
    """A note per function that gives the empty text (T, TRIM, MID, SUBSTITUTE, CHOOSE, IFERROR,
    a lookup whose found cell is empty, unary plus over one ...), as LibreOffice saves them in .xls
    and .xlsx: results it keeps, empty cells; beside each, a cell E the formulas look at (the empty
    text of a formula) and F:G a table whose found value is it."""
    rows = [HEADER + ("NOTA", "VACIA", "CLAVE", "VALOR")]
    for r, formula in enumerate(EMPTY_TEXT_FUNCTIONS, start=2):
        rows.append((f"FV-{r - 1:03}", formula.format(r=r).replace("[.", "").replace("]", ""), float(r),
                     "of:=" + formula.format(r=r), 'of:=IF(1>0;"";"x")', "V", 'of:=IF(1>0;"";"x")'))
    for name, extension, export in (("xls_funciones_vacias_lo", "xls", "xls:MS Excel 97"),
                                    ("xlsx_funciones_vacias_lo", "xlsx", "xlsx:Calc MS Excel 2007 XML")):
        folder = case(name)
        soffice("--convert-to", export, "--outdir", folder, libreoffice_document(rows))
        keep_reading(os.path.join(folder, "lista." + extension))


def schema_ini_cases():
    """schema.ini of a DOS list (OEM, ";") as Notepad saves it in "Unicode" and in UTF-8 with its
    byte-order mark, and with a second section for the file, in other case, that says otherwise."""
    oem = ["[lista.csv]", "ColNameHeader=True", "Format=Delimited(;)", "CharacterSet=OEM"]
    for name, encoding, mark in (("csv_schema_unicode", "utf-16-le", b"\xff\xfe"),
                                 ("csv_schema_utf8_bom", "utf-8", b"\xef\xbb\xbf")):
        folder = case(name)
        write_csv(os.path.join(folder, "lista.csv"), ROWS, encoding="cp850")
        write_schema_ini(folder, oem, encoding=encoding, mark=mark)
        keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{IBM_850},1")
    folder = case("csv_schema_dos_secciones")
    write_csv(os.path.join(folder, "lista.csv"), ROWS, encoding="cp850")
    write_schema_ini(folder, oem + ["", "[LISTA.CSV]", "ColNameHeader=True", "Format=Delimited(;)",
                                    "CharacterSet=ANSI"])
    keep_reading(os.path.join(folder, "lista.csv"), f"Text - txt - csv (StarCalc):59,34,{IBM_850},1")


def long_code_writer_cases():
    """Codes of 17 digits typed as numbers, as LibreOffice writes them in .xlsx (15 digits and
    zeros: "12345678901234600" for both) and gnumeric copies LibreOffice's .xls into .xlsx (the
    doubles' 17 digits, and a code of 20 digits as "12345678901234567168"), beside 10^15 and a code
    of 15 digits; codes 12345678901234500
    and 12345678901234501, one double, in LibreOffice's .xls; and a dBase table whose numeric field
    holds codes of 17 digits (python-dbf)."""
    import dbf
    rows = [HEADER,
            (12345678901234567.0, "Codigo largo uno", 10.5), (12345678901234568.0, "Codigo largo dos", 11.5),
            (12345678901234567890.0, "Codigo de veinte", 12.5), (1000000000000000.0, "Codigo de diez a la quince", 9.5),
            (999999999999999.0, "Codigo de quince cifras", 8.5), (1234567.0, "Codigo corto", 13.5)]
    fods = libreoffice_document(rows)
    folder = case("xlsx_codigos_largos_lo")
    soffice("--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", folder, fods)
    keep_reading(os.path.join(folder, "lista.xlsx"))
    soffice("--convert-to", "xls:MS Excel 97", "--outdir", WORK, fods)
    folder = case("xlsx_codigos_largos_gnumeric")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:xlsx", os.path.join(WORK, "lista.xls"),
                    os.path.join(folder, "lista.xlsx")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    keep_reading(os.path.join(folder, "lista.xlsx"))
    folder = case("xls_codigos_quinientos_lo")
    soffice("--convert-to", "xls:MS Excel 97", "--outdir", folder,
            libreoffice_document([HEADER, (12345678901234500.0, "Quinientos", 10.5),
                                  (12345678901234501.0, "Quinientos uno", 11.5), (1234567.0, "Codigo corto", 13.5)]))
    keep_reading(os.path.join(folder, "lista.xls"))
    folder = case("dbf_codigos_largos")
    table = dbf.Table(os.path.join(folder, "lista.dbf"), "CODIGO N(19,0); DESCRIPCIO C(40); PRECIO N(10,2)",
                      codepage="cp850")
    table.open(dbf.READ_WRITE)
    for code, description, price in [(12345678901234567, "Codigo largo uno", 10.5),
                                      (12345678901234568, "Codigo largo dos", 11.5),
                                      (1234567, "Codigo corto", 13.5)]:
        table.append((code, description, price))
    table.close()
    keep_reading(os.path.join(folder, "lista.dbf"))


def xlsxwriter_value_cases():
    """xlsxwriter's formulas with the values their author gave them (write_formula(..., value)) in a
    workbook it marks fullCalcOnLoad: a code "V-"&"003" given "V-003", a description
    UPPER("tuerca") given "TUERCA", prices 2*4 given 8 and 2*0 given 0 (xlsxwriter's placeholder),
    a price E2*2 given no value (0 again), and a code "X"&"1" given the number 5, a kind its
    expression cannot give. Then nine prices of one-cell arrays {=E2*2}, each given its value but
    one, and a block {=E11:E13*2} given 20 (its other cells store 0)."""
    import xlsxwriter
    folder = case("xlsx_valores_xlsxwriter")
    book = xlsxwriter.Workbook(os.path.join(folder, "lista.xlsx"))
    sheet = book.add_worksheet("Hoja1")
    sheet.write_row(0, 0, HEADER + ("NOTA", "COSTO"))
    sheet.write_formula(1, 0, '="V-"&"003"', None, "V-003")
    sheet.write_row(1, 1, ("Codigo con valor", 10.5))
    sheet.write_string(2, 0, "V-004")
    sheet.write_formula(2, 1, '=UPPER("tuerca")', None, "TUERCA")
    sheet.write_number(2, 2, 11.5)
    sheet.write_row(3, 0, ("V-005", "Precio con valor"))
    sheet.write_formula(3, 2, "=2*4", None, 8)
    sheet.write_row(4, 0, ("V-006", "Precio cero"))
    sheet.write_formula(4, 2, "=2*0", None, 0)
    sheet.write_row(5, 0, ("V-007", "Precio sin valor", None, None, 6))
    sheet.write_formula(5, 2, "=E6*2")
    sheet.write_formula(6, 0, '="X"&"1"', None, 5)
    sheet.write_row(6, 1, ("Codigo de numero", 12.5))
    book.close()
    keep_reading(os.path.join(folder, "lista.xlsx"))
    folder = case("xlsx_matrices_xlsxwriter")
    book = xlsxwriter.Workbook(os.path.join(folder, "lista.xlsx"))
    sheet = book.add_worksheet("Hoja1")
    sheet.write_row(0, 0, HEADER + ("NOTA", "COSTO"))
    for r in range(1, 13):
        sheet.write_row(r, 0, (f"AR-{r:02d}", f"Matriz {r}"))
        sheet.write_number(r, 4, r)
    for r in range(1, 10):
        sheet.write_array_formula(r, 2, r, 2, f"{{=E{r + 1}*2}}", None, 0 if r == 5 else 2 * r)
    sheet.write_array_formula(10, 2, 12, 2, "{=E11:E13*2}", None, 20)
    book.close()
    keep_reading(os.path.join(folder, "lista.xlsx"))


def gnumeric_xlsx_cases():
    """gnumeric's .xlsx copies of LibreOffice's .xls: a note whose formula gives the empty text
    beside prices of formulas that give numbers (gnumeric writes the empty text's formula with no
    type and no value), and a margin whose every formula gives the empty text."""
    rows = [HEADER + ("NOTA", "COSTO")]
    for r, (code, description, cost) in enumerate([("N-001", "Nota vacia uno", 5.0), ("N-002", "Nota vacia dos", 6.0),
                                                   ("N-003", "Nota con texto", 200.0)], start=2):
        rows.append((code, description, f"of:=[.E{r}]*2", f'of:=IF([.C{r}]>100;"caro";"")', cost))
    soffice("--convert-to", "xls:MS Excel 97", "--outdir", WORK, libreoffice_document(rows))
    folder = case("xlsx_nota_vacia_gnumeric")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:xlsx", os.path.join(WORK, "lista.xls"),
                    os.path.join(folder, "lista.xlsx")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    keep_reading(os.path.join(folder, "lista.xlsx"))
    rows = [HEADER + ("UTILIDAD",)]
    for r, (code, description, price) in enumerate([("G-001", "Margen vacio uno", 12.5),
                                                    ("G-002", "Margen vacio dos", 3.75),
                                                    ("G-003", "Margen vacio tres", 7.5)], start=2):
        rows.append((code, description, price, 'of:=IFERROR(1/0;"")'))
    soffice("--convert-to", "xls:MS Excel 97", "--outdir", WORK, libreoffice_document(rows))
    folder = case("xlsx_iferror_vacio_gnumeric")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:xlsx", os.path.join(WORK, "lista.xls"),
                    os.path.join(folder, "lista.xlsx")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    keep_reading(os.path.join(folder, "lista.xlsx"))


def libreoffice_resave_cases():
    """LibreOffice's .xls and .xlsx of xlwt's workbook of text formulas (a code "XR-001"&"", a
    description UPPER(...) and a price IF(E2>0;E2*2;"")), as an office re-saves a library's file:
    LibreOffice computes them on opening; its .xlsx stores their results, its .xls the number 0 in
    place of every text result. And the .xlsx with the number 0 in place of every text result, as a
    re-save that computed nothing would hold them."""
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Hoja1")
    for r, row in enumerate([HEADER + ("NOTA", "COSTO"),
                             (xlwt.Formula('"XR-001"&""'), xlwt.Formula('UPPER("tuerca de texto")'),
                              xlwt.Formula('IF(E2>0,E2*2,"")'), "", 5.0),
                             ("XR-002", "Sin formulas", 7.5, "", 3.0)]):
        for c, value in enumerate(row):
            if value != "":
                sheet.write(r, c, value)
    os.makedirs(os.path.join(WORK, "xlwt"), exist_ok=True)
    source = os.path.join(WORK, "xlwt", "lista.xls")
    book.save(source)
    for name, extension, export in (("xls_relibre_xlwt", "xls", "xls:MS Excel 97"),
                                    ("xlsx_relibre_xlwt", "xlsx", "xlsx:Calc MS Excel 2007 XML")):
        folder = case(name)
        soffice("--convert-to", export, "--outdir", folder, source)
        keep_reading(os.path.join(folder, "lista." + extension))
    folder = case("xlsx_relibre_ceros")
    with zipfile.ZipFile(os.path.join(OUT, "xlsx_relibre_xlwt", "lista.xlsx")) as book:
        parts = {name: book.read(name) for name in book.namelist()}
    sheet = parts["xl/worksheets/sheet1.xml"].decode("utf-8")
    parts["xl/worksheets/sheet1.xml"] = re.sub(r't="str"(><f[^>]*>[^<]*</f>)<v>[^<]*</v>', r't="n"\1<v>0</v>',
                                               sheet).encode("utf-8")
    with zipfile.ZipFile(os.path.join(folder, "lista.xlsx"), "w", zipfile.ZIP_DEFLATED) as book:
        for name, data in parts.items():
            book.writestr(name, data)
    keep_reading(os.path.join(folder, "lista.xlsx"))


def dbase_micro_cases():
    """Unmarked tables whose only characters past ASCII are micro signs beside a number and before
    a unit ("10µF", "47 µF", "µm"), in Windows-1252 and in DOS code page 850; an unmarked UTF-8
    table whose only text past ASCII is "PIÑÓN" cut to 5 bytes, in the middle of its "Ó"."""
    rows = [("M-001", "CAPACITOR 10µF 50V", "12,50"), ("M-002", "CAPACITOR 47 µF", "3,75"),
            ("M-003", "FILTRO 5 µm", "1.234,50")]
    for name, encoding in (("dbf_1252_micro", "cp1252"), ("dbf_850_micro", "cp850")):
        folder = case(name)
        write_unmarked_dbf(os.path.join(folder, "lista.dbf"), rows, encoding)
        keep_reading(os.path.join(folder, "lista.dbf"))
    folder = case("dbf_utf8_pinon")
    write_unmarked_dbf(os.path.join(folder, "lista.dbf"),
                       [("P-001", "PIÑÓN", "12,50"), ("P-002", "CORONA", "3,75")], "utf-8", width=5)
    keep_reading(os.path.join(folder, "lista.dbf"), f"dBase:{UTF8}")


GROUPS = {
    "text": text_cases,
    "dbase": dbase_cases,
    "openpyxl": openpyxl_cases,
    "xlsxwriter": xlsxwriter_cases,
    "libreoffice": libreoffice_cases,
    "libreoffice_empty_text": libreoffice_empty_text_cases,
    "libreoffice_error_codes": libreoffice_error_code_cases,
    "openpyxl_error_codes": openpyxl_error_code_cases,
    "libreoffice_dbase": libreoffice_dbase_cases,
    "gnumeric": gnumeric_cases,
    "xlwt": xlwt_cases,
    "xlwt_text_formulas": xlwt_text_formula_cases,
    "getting_data": getting_data_cases,
    "libreoffice_isref_datevalue": libreoffice_isref_datevalue_cases,
    "gnumeric_control_pairs": gnumeric_control_pair_cases,
    "xlsxwriter_empty_values": xlsxwriter_empty_value_cases,
    "libreoffice_error_fields": libreoffice_error_field_cases,
    "schema_ini": schema_ini_cases,
    "unary_plus": unary_plus_cases,
    "gnumeric_empty_results": gnumeric_empty_result_cases,
    "hand_made_text_formulas": hand_made_text_formula_cases,
    "xlsxwriter_array": xlsxwriter_array_cases,
    "long_codes": long_code_cases,
    "dbase_signs": dbase_sign_cases,
    "gnumeric_text_edges": gnumeric_text_edge_cases,
    "libreoffice_empty_functions": libreoffice_empty_function_cases,
    "long_code_writers": long_code_writer_cases,
    "xlsxwriter_values": xlsxwriter_value_cases,
    "gnumeric_xlsx": gnumeric_xlsx_cases,
    "libreoffice_resave": libreoffice_resave_cases,
    "dbase_micro": dbase_micro_cases,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in ONLY or GROUPS:
        GROUPS[name]()
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
