#!/usr/bin/env python3
"""Writes the source fixtures of the reader tests into the folder given as the first argument.

Every workbook holds the same price list, so that the tests compare the readers with one table.
"""
import datetime
import os
import sqlite3
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

HEADER = ["CODIGO", "DESC", "MARCA", "PRECIO", "RUBRO", "ALTA", "OBS"]
ROWS = [
    ["A001", "Tornillo", "Acme", 10.5, "Ferreteria", datetime.date(2024, 3, 15), "n"],
    ["A002", "Tuerca", None, 3, "Ferreteria", None, None],
    ["A003", "Arandela", "Acme", 0, "Ferreteria", None, None],
    ["A004", "Piñón", "Núñez", 1250.75, "Repuestos", None, "007"],
]


def write_xls(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    sheet = book.add_sheet("Hoja1")
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    for r, row in enumerate(ROWS, start=1):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, datetime.date):
                sheet.write(r, c, v, date_style)
            else:
                sheet.write(r, c, v)
    blank = book.add_sheet("Lista 1")
    blank.write(1, 1, "CODIGO")
    blank.write(1, 2, "PRECIO")
    blank.write(2, 1, "B1")
    blank.write(2, 2, 5)
    hidden = book.add_sheet("Oculta")
    hidden.write(0, 0, "X")
    hidden.visibility = 1
    book.add_sheet("Vacia")
    book.save(path)


def write_hidden_xls(path):
    """Sheets hidden (1) and very hidden (2); one name outside Latin-1, stored as UTF-16."""
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    for name, visibility in (("Visible", 0), ("Oculta", 1), ("Muy oculta", 2), ("Precios €", 1)):
        sheet = book.add_sheet(name)
        sheet.write(0, 0, "N")
        sheet.write(1, 0, visibility)
        sheet.visibility = visibility
    book.save(path)


def write_far_cells_xls(path, sheets, last_column):
    """Sheets holding a cell at A1 and one at the last row and the given column: each declares
    the whole area between them."""
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    for k in range(sheets):
        sheet = book.add_sheet("S%d" % (k + 1))
        sheet.write(0, 0, "A")
        sheet.write(65535, last_column, "Z")
    book.save(path)


def write_text_xls(path, text):
    """One sheet: a header and one text cell below it."""
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("S1")
    sheet.write(0, 0, "TEXTO")
    sheet.write(1, 0, text)
    book.save(path)


def write_xlsx(path):
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Hoja1"
    sheet.append(HEADER)
    for row in ROWS:
        sheet.append(row)
    sheet["F2"].number_format = "DD/MM/YYYY"
    sheet["G5"].data_type = "s"  # the "007" stays a text
    blank = book.create_sheet("Lista 1")
    blank["B2"] = "CODIGO"
    blank["C2"] = "PRECIO"
    blank["B3"] = "B1"
    blank["C3"] = 5
    hidden = book.create_sheet("Oculta")
    hidden["A1"] = "X"
    hidden.sheet_state = "hidden"
    book.create_sheet("Vacia")
    mixed = book.create_sheet("Mixta")
    mixed.append(["COD", "PRECIO"])
    mixed.append(["1", 10])
    mixed.append(["2", "sin precio"])
    book.save(path)
    # openpyxl writes "007" as a shared string already; an inline string is added by hand below.


def write_inline_xlsx(path):
    """A minimal workbook written by hand: inline strings, a formula string, an error cell."""
    sheet = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>NOMBRE</t></is></c><c r="B1" t="inlineStr"><is><t>VALOR</t></is></c></row>'
        '<row r="2"><c r="A2" t="inlineStr"><is><r><t>Uno </t></r><r><t>y dos</t></r></is></c><c r="B2" t="e"><v>#N/A</v></c></row>'
        '<row r="4"><c r="A4" t="str"><f>A2</f><v>calc</v></c><c r="B4" t="b"><v>1</v></c></row>'
        "</sheetData></worksheet>"
    )
    write_minimal_xlsx(path, sheet)


def write_gaps_xlsx(path):
    """Rows without cells the row before had; texts with references and a CR LF."""
    sheet = (
        '<?xml version="1.0" encoding="UTF-8"?>\r\n'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>uno</t></is></c><c r="B1" t="inlineStr"><is><t>dos</t></is></c>'
        '<c r="C1" t="inlineStr"><is><t>tres</t></is></c></row>'
        '<row r="2"><c r="A2" t="inlineStr"><is><t>Pi&#241;&#xF3;n &amp; ca\xc3\xb1o</t></is></c></row>'
        '<row r="3"><c r="B3"/><c r="C3" t="inlineStr"><is><t xml:space="preserve">a\r\nb</t></is></c></row>'
        "</sheetData></worksheet>"
    )
    write_minimal_xlsx(path, sheet.encode("latin-1"))


def write_long_xlsx(path):
    """37 data rows; from row 20 on a third column, so the table widens while it loads."""
    rows = ['<row r="1"><c r="A1" t="inlineStr"><is><t>N</t></is></c><c r="B1" t="inlineStr"><is><t>DOBLE</t></is></c></row>']
    for i in range(1, 38):
        r = i + 1
        extra = '<c r="C%d" t="inlineStr"><is><t>x%d</t></is></c>' % (r, i) if i >= 20 else ""
        rows.append('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d"><v>%d</v></c>%s</row>' % (r, r, i, r, 2 * i, extra))
    sheet = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        + "".join(rows) + "</sheetData></worksheet>"
    )
    write_minimal_xlsx(path, sheet)


def column_letters(index):
    """0 -> A, 25 -> Z, 26 -> AA."""
    letters = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def write_cells_xlsx(path, cells):
    """A sheet holding only the given cells: (column index, row number, text)."""
    rows = {}
    for column, row, text in cells:
        rows.setdefault(row, []).append(
            '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (column_letters(column), row, text))
    sheet = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        + "".join('<row r="%d">%s</row>' % (r, "".join(rows[r])) for r in sorted(rows))
        + "</sheetData></worksheet>"
    )
    write_minimal_xlsx(path, sheet)


def write_shared_strings_xlsx(path, count, length):
    """`count` different shared strings of `length` characters, the sheet using only the first."""
    sheet = (
        '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>'
    )
    strings = "".join("<si><t>%s</t></si>" % ("%d" % i).rjust(length, "s") for i in range(count))
    sst = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
           + strings + "</sst>")
    write_minimal_xlsx(path, sheet, extra={"xl/sharedStrings.xml": sst})


def write_memo_dbf(folder, name, blocks, memo_length, field_length=10):
    """A FoxPro table whose memo field in each record names the given block (as text) of a
    memo file of 64-byte blocks holding one memo of `memo_length` bytes at block 8."""
    import struct
    fields = [(b"CODIGO", b"C", 5), (b"NOTAS", b"M", field_length)]
    header_size = 32 + 32 * len(fields) + 1
    record_size = 1 + sum(f[2] for f in fields)
    with open(os.path.join(folder, name + ".dbf"), "wb") as f:
        f.write(struct.pack("<B3BIHH20x", 0xF5, 124, 1, 2, len(blocks), header_size, record_size))
        for field_name, kind, size in fields:
            f.write(struct.pack("<11sc4xBB14x", field_name, kind, size, 0))
        f.write(b"\x0d")
        for i, block in enumerate(blocks):
            f.write(b" " + (b"R%d" % i).ljust(5) + str(block).encode().rjust(field_length))
        f.write(b"\x1a")
    with open(os.path.join(folder, name + ".fpt"), "wb") as f:
        f.write(struct.pack(">I2xH504x", 8 + (memo_length + 8) // 64 + 1, 64))
        f.write(struct.pack(">II", 1, memo_length) + b"m" * memo_length)


def write_minimal_xlsx(path, sheet_xml, compression=zipfile.ZIP_DEFLATED, extra=None, nested=None):
    """`nested`: the part whose root holds 2,000 elements nested in one another, past the depth any
    part of a workbook may have."""
    parts = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "_rels/.rels":
            '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
            "</Relationships>",
        "xl/workbook.xml":
            '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            "</Relationships>",
        "xl/worksheets/sheet1.xml": sheet_xml,
    }
    if nested == "xl/styles.xml":
        parts[nested] = '<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"></styleSheet>'
    if nested:
        text = parts[nested]
        close = text.rindex("</")
        parts[nested] = text[:close] + "<x>" * 2000 + "</x>" * 2000 + text[close:]
    with zipfile.ZipFile(path, "w", compression) as z:
        for part, data in (extra or {}).items():
            z.writestr(part, data)
        for part, data in parts.items():
            z.writestr(part, data)


def write_odd_xlsx(folder):
    """Rows a hand edit left out of order, cells other writers write, and rows out of order before
    a sheet's first row or above its header."""
    os.makedirs(folder, exist_ok=True)
    def cell(ref, text):
        return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
    head = '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
    tail = "</sheetData></worksheet>"
    write_minimal_xlsx(os.path.join(folder, "desordenada.xlsx"), head +
        '<row r="1">' + cell("A1", "COD") + cell("B1", "TEXTO") + cell("C1", "NUMERO") + "</row>"
        '<row r="5">' + cell("A5", "E") + cell("B5", "_xD83D__xDE00_ y _x005f_x0041_") + '<c r="C5"><v>1e-400</v></c></row>'
        '<row r="3">' + cell("A3", "C") + cell("B3", "_xd800_ sola") + "</row>"
        '<row r="2">' + cell("A2", "B") + '<c r="B2" t="str"><f>A2</f><v>con_x000A_salto</v></c></row>'
        '<row r="3"><c r="C3"><v>7</v></c><c r="D3"><v>8</v></c></row>'
        '<row r="6">' + cell("A6", "F") + cell("B6", "a_x00") + '<c r="C6"><v>-1e400</v></c></row>' + tail)
    write_minimal_xlsx(os.path.join(folder, "desde_abajo.xlsx"), head +
        '<row r="3">' + cell("A3", "tres") + '</row><row r="1">' + cell("A1", "uno") + '</row><row r="2">' +
        cell("A2", "dos") + "</row>" + tail)
    write_minimal_xlsx(os.path.join(folder, "sobre_titulos.xlsx"), head +
        '<row r="2">' + cell("A2", "COD") + '</row><row r="3">' + cell("A3", "x") + '</row><row r="1">' +
        cell("A1", "uno") + "</row>" + tail)
    sheet = head + '<row r="1">' + cell("A1", "COD") + "</row>" + tail
    for name, part in (("anidado_rels", "_rels/.rels"), ("anidado_libro", "xl/workbook.xml"),
                       ("anidado_relaciones", "xl/_rels/workbook.xml.rels"), ("anidado_estilos", "xl/styles.xml")):
        write_minimal_xlsx(os.path.join(folder, name + ".xlsx"), sheet, nested=part)


def write_text_files(folder):
    with open(os.path.join(folder, "puntoycoma.csv"), "wb") as f:
        f.write("CODIGO;DESCRIPCION;PRECIO\r\n".encode("cp1252"))
        f.write("P1;Piñón de acero;1.234,50\r\n".encode("cp1252"))
        f.write("P2;Cañería;12,5\r\n".encode("cp1252"))
        f.write("P3;\"Caño; largo\";7\r\n".encode("cp1252"))
    with open(os.path.join(folder, "coma.csv"), "wb") as f:
        f.write(b"\xef\xbb\xbf")
        f.write('CODIGO,DESCRIPCION,PRECIO\n"C1","Dos\nlíneas",10.25\nC2,"con ""comillas""",\n'.encode("utf-8"))
    with open(os.path.join(folder, "tabulado.txt"), "wb") as f:
        f.write("COD\tNOMBRE\tCANT\nT1\tUno\t3\nT2\tDos\t4\n".encode("utf-8"))


def write_schema_ini_folder(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "lista.txt"), "wb") as f:
        f.write("A1|Ñandú|5\r\nA2|Oso|6\r\n".encode("cp1252"))
    with open(os.path.join(folder, "schema.ini"), "wb") as f:
        f.write(b"[lista.txt]\r\nColNameHeader=False\r\nFormat=Delimited(|)\r\nCharacterSet=ANSI\r\n")


def write_dbf(folder):
    import dbf
    table = dbf.Table(os.path.join(folder, "articulos.dbf"),
                      "CODIGO C(10); DESCRIP C(30); PRECIO N(10,2); CANT N(5,0); ALTA D; NOTAS M; ACTIVO L",
                      codepage="cp1252")
    table.open(dbf.READ_WRITE)
    table.append(("D1", "Piñón", 12.5, 3, datetime.date(2024, 1, 2), "Memo largo " * 20, True))
    table.append(("D2", "Borrado", 1, 1, None, "", False))
    table.append(("D3", "Tuerca", 0.75, 10, None, "", False))
    dbf.delete(table[1])
    table.close()


def write_sqlite(path):
    if os.path.exists(path):
        os.remove(path)
    con = sqlite3.connect(path)
    con.execute("CREATE TABLE precios (CODIGO TEXT, DESC TEXT, MARCA TEXT, PRECIO REAL)")
    con.executemany("INSERT INTO precios VALUES (?,?,?,?)",
                    [("S1", "Uno", "M", 2.5), ("S2", "Dos", None, 0)])
    con.commit()
    con.close()


def write_bad_files(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(out, "lista.xlsx"), "rb") as f:
        whole = f.read()
    with open(os.path.join(folder, "truncado.xlsx"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    with open(os.path.join(folder, "pagina.xls"), "wb") as f:
        f.write(b"<html><body><table><tr><td>CODIGO</td></tr></table></body></html>")
    # A sheet that inflates to 300 MB from a few hundred kilobytes (a thousand times).
    row = b'<row><c t="inlineStr"><is><t>' + b"a" * 100000 + b"</t></is></c></row>"
    body = b'<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
    path = os.path.join(folder, "bomba.xlsx")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in _minimal_parts():
            z.writestr(name, data)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as w:
            w.write(body)
            chunk = row * 100
            for _ in range(30):
                w.write(chunk)
            w.write(b"</sheetData></worksheet>")
    # A record with a field past the header's and a quote it never closes.
    with open(os.path.join(folder, "registro_largo.csv"), "wb") as f:
        f.write(b"A;B\n1;2;3;\"" + b"x" * 4096)
    # Four sheets of 65536 rows by 256 columns in a few kilobytes.
    write_far_cells_xls(os.path.join(folder, "lejanas.xls"), 4, 255)
    with open(os.path.join(folder, "sin_permiso.csv"), "wb") as f:
        f.write(b"A;B\n1;2\n")
    os.chmod(os.path.join(folder, "sin_permiso.csv"), 0)


def _minimal_parts():
    tmp = os.path.join(out, "_minimal.xlsx")
    write_minimal_xlsx(tmp, "")
    with zipfile.ZipFile(tmp) as z:
        parts = [(n, z.read(n)) for n in z.namelist() if n != "xl/worksheets/sheet1.xml"]
    os.remove(tmp)
    return parts


write_xls(os.path.join(out, "lista.xls"))
write_hidden_xls(os.path.join(out, "ocultas.xls"))
write_xlsx(os.path.join(out, "lista.xlsx"))
write_inline_xlsx(os.path.join(out, "inline.xlsx"))
write_odd_xlsx(os.path.join(out, "raras"))
write_gaps_xlsx(os.path.join(out, "huecos.xlsx"))
write_long_xlsx(os.path.join(out, "largo.xlsx"))
write_text_files(out)
write_schema_ini_folder(os.path.join(out, "con_schema"))
os.makedirs(os.path.join(out, "dbf"), exist_ok=True)
write_dbf(os.path.join(out, "dbf"))
write_sqlite(os.path.join(out, "precios.db"))
write_bad_files(os.path.join(out, "malos"))
# The widest sheet: a header at A1 and ALL1 (1,000 columns), one data row.
write_cells_xlsx(os.path.join(out, "ancha.xlsx"),
                 [(0, 1, "CODIGO"), (999, 1, "ULTIMA"), (0, 2, "a"), (999, 2, "z")])
# Past the database's 2,000 columns; and three cells spanning a billion.
write_cells_xlsx(os.path.join(out, "malos", "demasiado_ancha.xlsx"), [(0, 1, "A"), (2000, 1, "B")])
write_cells_xlsx(os.path.join(out, "malos", "dispersa.xlsx"), [(0, 1, "A"), (999, 1, "B"), (0, 1048576, "C")])
write_shared_strings_xlsx(os.path.join(out, "compartidos.xlsx"), 20000, 40)
# One sheet of 65536 rows by 256 columns; texts that take two records, one byte and two bytes wide.
write_far_cells_xls(os.path.join(out, "lejana.xls"), 1, 255)
write_text_xls(os.path.join(out, "texto_16000.xls"), "t" * 16000)
write_text_xls(os.path.join(out, "texto_8000_euros.xls"), "\u20ac" * 8000)
write_text_xls(os.path.join(out, "texto_20000.xls"), "x" * 20000)
write_text_xls(os.path.join(out, "texto_32767.xls"), "\u00f1" * 32767)
os.makedirs(os.path.join(out, "memos"), exist_ok=True)
write_memo_dbf(os.path.join(out, "memos"), "repetido", [8] * 20, 256 * 1024)
write_memo_dbf(os.path.join(out, "memos"), "desbordado", [8, 2 ** 62], 16, field_length=20)
# A table that widens to both sides while it loads: header at C1:D1, then rows reaching A and AN.
write_cells_xlsx(os.path.join(out, "creciente.xlsx"),
                 [(2, 1, "X"), (3, 1, "Y"), (2, 2, "c2"), (3, 2, "d2"), (1, 3, "b3")]
                 + [(k, 4, "v4_%d" % k) for k in range(8)] + [(k, 5, "v5_%d" % k) for k in range(40)])
