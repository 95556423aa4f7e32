#!/usr/bin/python3
"""Remakes the .xls corpus of the reader tests (data/xls/) from other programs' writers, and
LibreOffice's reading of every workbook beside it.

Not run by the build or CI (which use the checked-in files): run it by hand on a Debian 12 machine
after

    apt-get install -y libreoffice-calc-nogui python3-uno gnumeric python3-xlwt python3-olefile \
                       gir1.2-gsf-1 python3-msoffcrypto-tool

as `/usr/bin/python3 tests/platform/sources/make_xls_corpus.py [OUT]` (OUT defaults to data/xls/
beside this script; the encrypted workbooks that LibreOffice does not open go to OUT_cifrados/).
It writes:

- workbooks by LibreOffice 7.4 (`soffice --headless --convert-to xls` of a flat ODS this script
  writes, or through UNO where more is needed: a password to open, a chart, a drawing and a
  picture), by gnumeric's
  `ssconvert` (Excel 97, Excel 5/95 and the exporter that writes both streams) and by Python's xlwt;
- the encrypted workbooks of the decryption tests. LibreOffice writes RC4 (MD5 key) only: with
  the format's default password when the workbook's structure is protected, and with a password
  of the user's. No program here writes RC4 CryptoAPI or XOR obfuscation, so this script encrypts
  LibreOffice's and ssconvert's plain workbooks with them, from [MS-OFFCRYPTO]; it checks its XOR
  against a sample of a workbook saved by Excel, and every such file against msoffcrypto-tool
  (CryptoAPI) and LibreOffice's own reading of it (which must match the plain workbook's);
- for every workbook of the corpus, LibreOffice's reading: `<workbook>.libreoffice.tsv`, the text
  LibreOffice SHOWS in each cell (see `libreoffice_reading` and `keep`);
- beside the corpus, in data/celdas/, the workbooks of the tests of a cell's kind and value that
  the corpus comparison cannot take (see `cells_corpus`).
"""
import glob
import hashlib
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(HERE, "data", "xls")
ENCRYPTED_OUT = OUT + "_cifrados"
# Workbooks read outside the corpus comparison (see cells_corpus).
CELLS_OUT = os.path.join(os.path.dirname(OUT), "celdas")
WORK = tempfile.mkdtemp(prefix="xls-corpus-")
# A profile of its own, so that a LibreOffice open elsewhere on the machine does not take the work.
PROFILE = "file://" + os.path.join(WORK, "profile")
DEFAULT_PASSWORD = "VelvetSweatshop"


# --- Writers ---------------------------------------------------------------------------------

def soffice(*args):
    subprocess.run(["soffice", "-env:UserInstallation=" + PROFILE, "--headless", *args],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fods(sheets, structure_protected=False, extra_styles="", null_date=None, protected_sheets=False):
    """A flat ODS document: sheets is [(name, rows_xml)]."""
    sheet_protection = ' table:protected="true"' if protected_sheets else ""
    body = "".join(f'<table:table table:name="{name}"{sheet_protection}>{rows}</table:table>' for name, rows in sheets)
    if null_date:
        body = (f'<table:calculation-settings><table:null-date table:date-value="{null_date}"/>'
                f'</table:calculation-settings>') + body
    protect = ' table:structure-protected="true"' if structure_protected else ""
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>{extra_styles}</office:automatic-styles>
<office:body><office:spreadsheet{protect}>{body}</office:spreadsheet></office:body></office:document>
"""


def libreoffice_xls(name, document):
    """`name`.xls written by LibreOffice from a flat ODS document."""
    source = os.path.join(WORK, name + ".fods")
    with open(source, "w", encoding="utf-8") as f:
        f.write(document)
    soffice("--convert-to", "xls:MS Excel 97", "--outdir", WORK, source)
    return os.path.join(WORK, name + ".xls")


UNO_SAVE = r"""
import os, sys, time, uno
from com.sun.star.awt import Point, Rectangle, Size
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellRangeAddress

def prop(name, value):
    p = PropertyValue(); p.Name = name; p.Value = value; return p

source, target, password, pipe, extras, image = sys.argv[1:7]
resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
    "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
for _ in range(600):
    try:
        context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(0.1)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0, (prop("Hidden", True),))
sheet = doc.Sheets.getByIndex(0)
if "chart" in extras:
    # A column chart of the first two columns' first five rows, embedded in the sheet.
    area = CellRangeAddress(); area.Sheet = 0; area.StartColumn = 0; area.StartRow = 0
    area.EndColumn = 1; area.EndRow = 4
    sheet.Charts.addNewByName("Grafico", Rectangle(3000, 2000, 9000, 6000), (area,), True, True)
if "shapes" in extras:
    box = doc.createInstance("com.sun.star.drawing.RectangleShape")
    sheet.DrawPage.add(box)
    box.setPosition(Point(6000, 1000)); box.setSize(Size(4000, 1500)); box.String = "Oferta"
    provider = context.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", context)
    picture = doc.createInstance("com.sun.star.drawing.GraphicObjectShape")
    sheet.DrawPage.add(picture)
    picture.Graphic = provider.queryGraphic((prop("URL", uno.systemPathToFileUrl(image)),))
    picture.setPosition(Point(6000, 3000)); picture.setSize(Size(2000, 2000))
options = [prop("FilterName", "MS Excel 97")]
if password:
    options.append(prop("Password", password))
doc.storeToURL(uno.systemPathToFileUrl(target), tuple(options))
doc.close(True)
try:
    desktop.terminate()
except Exception:
    pass
os._exit(0)  # (the bridge's teardown can crash the interpreter once the office is gone)
"""


def small_png(path):
    """An 8 x 8 picture, red and blue."""
    import zlib
    raw = b"".join(b"\0" + (b"\xff\0\0" * 4 + b"\0\0\xff" * 4) for _ in range(8))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def libreoffice_xls_through_uno(name, document, password="", extras=""):
    """`name`.xls saved by LibreOffice through UNO: with a password to open, or with a chart
    ("chart") or a drawing and a picture ("shapes") added to its first sheet."""
    source = os.path.join(WORK, name + ".fods")
    with open(source, "w", encoding="utf-8") as f:
        f.write(document)
    target = os.path.join(WORK, name + ".xls")
    script = os.path.join(WORK, "uno_save.py")
    with open(script, "w") as f:
        f.write(UNO_SAVE)
    image = os.path.join(WORK, "imagen.png")
    small_png(image)
    pipe = "corvina_xls_corpus_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "-env:UserInstallation=" + PROFILE, "--headless", "--invisible",
                               "--norestore", f"--accept=pipe,name={pipe};urp;"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        subprocess.run(["/usr/bin/python3", script, source, target, password, pipe, extras, image], check=True,
                       timeout=120)
        office.wait(timeout=60)
    finally:
        if office.poll() is None:
            office.kill()
    return target


def ssconvert(source, name, exporter):
    target = os.path.join(WORK, name + ".xls")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:" + exporter, source, target],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return target


# --- Compound files ----------------------------------------------------------------------------

def streams_of(path):
    import olefile
    ole = olefile.OleFileIO(path)
    out = [("/".join(entry), ole.openstream(entry).read()) for entry in ole.listdir(streams=True, storages=False)]
    ole.close()
    return out


def write_compound(path, streams):
    """A compound file holding `streams` (flat names), written by libgsf as gnumeric writes its own."""
    import gi
    gi.require_version("Gsf", "1")
    from gi.repository import Gsf
    sink = Gsf.OutputStdio.new(path)
    ole = Gsf.OutfileMSOle.new(sink)
    for name, data in streams:
        child = ole.new_child(name, False)
        child.write(data)
        child.close()
    ole.close()  # (closes the file too)


def workbook_stream_name(streams):
    names = [n for n, _ in streams]
    return "Workbook" if "Workbook" in names else "Book"


# --- The format's encryption, from [MS-OFFCRYPTO] and [MS-XLS] 2.2.10 -------------------------

BOF, EOF, FILEPASS, BOUNDSHEET, INDEX, EXTSST = 0x0809, 0x000A, 0x002F, 0x0085, 0x020B, 0x00FF
CLEAR = {BOF, FILEPASS, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138}


def records(stream):
    at = 0
    while at + 4 <= len(stream):
        kind, size = struct.unpack_from("<HH", stream, at)
        yield at, kind, size
        at += 4 + size


def insert_filepass(stream, data):
    """The stream with a FILEPASS record right after its first BOF, every stream position that
    its records hold (BOUNDSHEET, INDEX, EXTSST) moved past it."""
    biff8 = struct.unpack_from("<H", stream, 4)[0] == 0x0600
    bof_size = struct.unpack_from("<H", stream, 2)[0]
    at = 4 + bof_size
    shift = 4 + len(data)
    out = bytearray(stream[:at] + struct.pack("<HH", FILEPASS, len(data)) + data + stream[at:])

    def move(position):
        struct.pack_into("<I", out, position, struct.unpack_from("<I", out, position)[0] + shift)

    for header, kind, size in records(bytes(out)):
        data_at = header + 4
        if kind == BOUNDSHEET:
            move(data_at)
        elif kind == INDEX:
            first = 16 if biff8 else 12
            move(data_at + first - 4)  # the position of DEFCOLWIDTH
            for p in range(data_at + first, data_at + size, 4):
                move(p)
        elif kind == EXTSST and biff8:
            for p in range(data_at + 2, data_at + size, 8):
                move(p)
    return bytes(out)


def encrypt_records(stream, cipher):
    """Every record after FILEPASS encrypted byte by byte with cipher(position, record size, byte),
    headers, the records kept in the clear and BOUNDSHEET's position left as they are."""
    out = bytearray(stream)
    after = False
    for header, kind, size in records(stream):
        if kind == FILEPASS:
            after = True
            continue
        if not after or kind in CLEAR:
            continue
        first = header + 4 + (4 if kind == BOUNDSHEET else 0)
        for p in range(first, header + 4 + size):
            out[p] = cipher(p, size, out[p])
    return bytes(out)


class Rc4:
    def __init__(self, key):
        self.s = list(range(256))
        j = 0
        for i in range(256):
            j = (j + self.s[i] + key[i % len(key)]) & 0xFF
            self.s[i], self.s[j] = self.s[j], self.s[i]
        self.i = self.j = 0

    def next(self):
        self.i = (self.i + 1) & 0xFF
        self.j = (self.j + self.s[self.i]) & 0xFF
        self.s[self.i], self.s[self.j] = self.s[self.j], self.s[self.i]
        return self.s[(self.s[self.i] + self.s[self.j]) & 0xFF]

    def crypt(self, data):
        return bytes(b ^ self.next() for b in data)


def rc4_by_position(block_key):
    """cipher(position, size, byte) of a keystream started anew every 1024 bytes of the stream."""
    state = {"block": None}

    def cipher(position, _size, byte):
        block = position // 1024
        if state["block"] != block:
            state.update(block=block, rc4=Rc4(block_key(block)), at=block * 1024)
        while state["at"] < position:
            state["rc4"].next()
            state["at"] += 1
        state["at"] += 1
        return byte ^ state["rc4"].next()

    return cipher


def cryptoapi_filepass(password, key_bits, salt, verifier):
    """FILEPASS data of RC4 CryptoAPI, and the block key function."""
    h0 = hashlib.sha1(salt + password.encode("utf-16-le")).digest()

    def block_key(block):
        h = hashlib.sha1(h0 + struct.pack("<I", block)).digest()
        return h[:5] + b"\0" * 11 if key_bits == 40 else h[:key_bits // 8]

    rc4 = Rc4(block_key(0))
    encrypted = rc4.crypt(verifier) + rc4.crypt(hashlib.sha1(verifier).digest())
    csp = "Microsoft Enhanced Cryptographic Provider v1.0\0".encode("utf-16-le")
    header = struct.pack("<IIIIIIII", 0x04, 0, 0x6801, 0x8004, key_bits, 1, 0, 0) + csp
    # Version 4.2, as Excel 2007 SP2 and later write it.
    data = (struct.pack("<HHH", 1, 4, 2) + struct.pack("<II", 0x04, len(header)) + header +
            struct.pack("<I", 16) + salt + encrypted[:16] + struct.pack("<I", 20) + encrypted[16:])
    return data, block_key


XOR_PAD = [0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80, 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00]
XOR_INITIAL = [0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139, 0xD40F,
               0x84F9, 0x280C, 0xA96A, 0x4EC3]
XOR_MATRIX = [
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF,
    0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750,
    0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B,
    0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D,
    0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40,
    0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4,
    0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C, 0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD,
    0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462,
    0x48C4]


def xor_key(password):
    key = XOR_INITIAL[len(password) - 1]
    element = 0x68
    for c in reversed(password):
        for _ in range(7):
            if c & 0x40:
                key ^= XOR_MATRIX[element]
            c = (c << 1) & 0xFF
            element -= 1
    return key


def xor_verifier(password):
    verifier = 0
    for b in reversed([len(password)] + list(password)):
        verifier = ((1 if verifier & 0x4000 else 0) | ((verifier << 1) & 0x7FFF)) ^ b
    return verifier ^ 0xCE4B


def xor_array(password):
    key = xor_key(password)
    plain = list(password) + XOR_PAD[:16 - len(password)]
    out = []
    for i, b in enumerate(plain):
        x = b ^ (key >> 8 if i % 2 else key & 0xFF)
        out.append(((x >> 1) | (x << 7)) & 0xFF)
    return out


def xor_cipher(password):
    array = xor_array(password)

    def cipher(position, size, byte):
        x = ((byte << 5) | (byte >> 3)) & 0xFF  # the inverse of: XOR, then turn right by five
        return x ^ array[(position + size) & 0x0F]

    return cipher


def check_xor_against_excel():
    """Seven bytes of a BOUNDSHEET of a workbook saved by Excel with the password
    "123456789012345" (FILEPASS key 0x8265, verifier 0x9EB1; the bytes at stream offset 1378 of
    a record of 11 bytes, the first four in the clear): this XOR must read them as Excel wrote them."""
    password = b"123456789012345"
    assert xor_key(password) == 0x8265 and xor_verifier(password) == 0x9EB1
    array = xor_array(password)
    plain = bytes(((((c ^ array[(13 + i) & 15]) << 3) | ((c ^ array[(13 + i) & 15]) >> 5)) & 0xFF)
                  for i, c in enumerate(bytes.fromhex("5b28fc2ade6d5d")))
    assert plain == b"\x00\x00\x03\x00420", plain
    cipher = xor_cipher(password)
    assert bytes(cipher(1378 + i, 11, b) for i, b in enumerate(plain)) == bytes.fromhex("5b28fc2ade6d5d")


def encrypted_copy(plain_path, name, method, password=DEFAULT_PASSWORD, key_bits=128):
    """A copy of a plain workbook encrypted by this script: method "xor" or "cryptoapi"."""
    streams = streams_of(plain_path)
    stream_name = workbook_stream_name(streams)
    stream = dict(streams)[stream_name]
    if method == "xor":
        pw = password.encode("latin-1")
        biff8 = struct.unpack_from("<H", stream, 4)[0] == 0x0600
        data = (struct.pack("<H", 0) if biff8 else b"") + struct.pack("<HH", xor_key(pw), xor_verifier(pw))
        cipher = xor_cipher(pw)
    else:
        salt = hashlib.md5(name.encode()).digest()
        verifier = hashlib.md5(b"verifier " + name.encode()).digest()
        data, block_key = cryptoapi_filepass(password, key_bits, salt, verifier)
        cipher = rc4_by_position(block_key)
    encrypted = encrypt_records(insert_filepass(stream, data), cipher)
    target = os.path.join(WORK, name + ".xls")
    # The workbook stream first, where a reader that looks in the directory's first sector finds it.
    write_compound(target, [(stream_name, encrypted)] + [(n, s) for n, s in streams if n != stream_name])
    if method == "cryptoapi" and password == DEFAULT_PASSWORD:
        check_with_msoffcrypto(target, insert_filepass(stream, data))
    return target


def check_with_msoffcrypto(path, plain_with_filepass):
    """msoffcrypto-tool must decrypt the file to the plain stream (it blanks FILEPASS)."""
    import msoffcrypto
    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=DEFAULT_PASSWORD)
        out = io.BytesIO()
        office.decrypt(out)
    out.seek(0)
    decrypted = dict(streams_of_bytes(out.getvalue()))["Workbook"]
    filepass_end = 4 + struct.unpack_from("<H", plain_with_filepass, 2)[0]
    filepass_end += 4 + struct.unpack_from("<H", plain_with_filepass, filepass_end + 2)[0]
    assert decrypted[filepass_end:] == plain_with_filepass[filepass_end:], path


def streams_of_bytes(data):
    path = os.path.join(WORK, "_check.xls")
    with open(path, "wb") as f:
        f.write(data)
    return streams_of(path)


# --- LibreOffice's reading ---------------------------------------------------------------------

# The CSV export's options, in order: field separator 44 (,), text delimiter 34 ("), character set
# 76 (UTF-8), start at line 1, no column formats, language 0 (the default: en-US here), quote every
# text cell false, detect special numbers true, save cell contents AS SHOWN true, export cell
# formulas false, remove spaces false, and -1: every sheet to its own file <name>-<sheet>.csv. So
# each field is the text LibreOffice shows in the cell: numbers and dates in their cell's format,
# formula cells as their result, errors as "#N/A", "#DIV/0!" ...
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def libreoffice_reading(path):
    folder = os.path.join(WORK, "csv")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    soffice("--convert-to", CSV_FILTER, "--outdir", folder, path)
    return sorted(glob.glob(os.path.join(folder, "*.csv")))


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def keep(path, name=None, folder=None, extension=".xls"):
    """Copies a workbook into the corpus, with LibreOffice's reading of it: `<name>.libreoffice.tsv`,
    taken from the CSV files without changing a character of a field. Its lines: one `<sheet>` for
    every sheet (empty ones too), then one `<sheet> TAB <cell> TAB <text>` for every cell that
    LibreOffice shows something in (a far cell would make a CSV of megabytes of empty fields).
    In <text> a backslash, a tab, a line feed and a carriage return are written as a backslash
    followed by a backslash, t, n and r."""
    import csv
    name = name or os.path.splitext(os.path.basename(path))[0]
    folder = folder or OUT
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, name + extension)
    shutil.copyfile(path, target)
    sheets, cells = [], []
    prefix = name + "-"
    for reading in libreoffice_reading(target):
        sheet = os.path.basename(reading)[len(prefix):-len(".csv")]
        sheets.append(sheet)
        with open(reading, encoding="utf-8", newline="") as f:
            for r, fields in enumerate(csv.reader(f)):
                for c, text in enumerate(fields):
                    if text != "":
                        cells.append(f"{sheet}\t{column_name(c)}{r + 1}\t{escape(text)}")
    with open(os.path.join(folder, name + ".libreoffice.tsv"), "w", encoding="utf-8", newline="\n") as f:
        for line in sheets + cells:
            f.write(line + "\n")


def keep_unreadable(path):
    """An encrypted workbook that LibreOffice does not open (a password of its own, or a 40-bit
    CryptoAPI key, which LibreOffice 7.4 does not take): for the decryption tests only, in
    ENCRYPTED_OUT, without a reading."""
    os.makedirs(ENCRYPTED_OUT, exist_ok=True)
    shutil.copyfile(path, os.path.join(ENCRYPTED_OUT, os.path.basename(path)))


def same_reading(a, b):
    """LibreOffice reads the two workbooks alike (sheet by sheet)."""
    ra = [open(p, "rb").read() for p in libreoffice_reading(a)]
    rb = [open(p, "rb").read() for p in libreoffice_reading(b)]
    assert ra == rb and ra, (a, b, ra, rb)


# --- The workbooks -----------------------------------------------------------------------------

def cell_text(text):
    from xml.sax.saxutils import escape
    return f'<table:table-cell office:value-type="string"><text:p>{escape(text)}</text:p></table:table-cell>'


def cell_number(value):
    return f'<table:table-cell office:value-type="float" office:value="{value}"><text:p>{value}</text:p></table:table-cell>'


def row(*cells):
    return "<table:table-row>" + "".join(cells) + "</table:table-row>"


def protected_workbooks():
    """The workbooks of the decryption tests: one sheet of prices, one of notes whose texts go to
    the shared-string table."""
    sheets = [
        ("Precios", row(cell_text("CODIGO"), cell_text("PRECIO")) + row(cell_text("A001"), cell_number("12.5")) +
         row(cell_text("A002"), cell_number("1815"))),
        ("Notas", row(cell_text("Texto compartido")) + row(cell_text("Precios sin IVA"))),
    ]
    protected = libreoffice_xls("protegida_rc4", fods(sheets, structure_protected=True))
    plain = libreoffice_xls("sin_proteger", fods(sheets))
    keep(protected)
    keep(plain)
    keep_unreadable(libreoffice_xls_through_uno("clave_rc4", fods(sheets), password="Corvina-2026"))

    check_xor_against_excel()
    for name, method in (("protegida_cryptoapi", "cryptoapi"), ("protegida_xor", "xor")):
        copy = encrypted_copy(plain, name, method)
        same_reading(copy, plain)
        keep(copy)
    keep_unreadable(encrypted_copy(plain, "protegida_cryptoapi40", "cryptoapi", key_bits=40))
    keep_unreadable(encrypted_copy(plain, "clave_cryptoapi", "cryptoapi", password="Corvina-2026"))
    keep_unreadable(encrypted_copy(plain, "clave_xor", "xor", password="Corvina-2026"))

    # Excel 5/95: ssconvert's exporter, XOR being the only method of that version.
    biff5 = ssconvert(plain, "sin_proteger_biff5", "excel_biff7")
    copy = encrypted_copy(biff5, "protegida_xor_biff5", "xor")
    same_reading(copy, biff5)
    keep(copy)



STYLES = """
<number:date-style style:name="N_FECHA"><number:year number:style="long"/><number:text>-</number:text>
 <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:date-style style:name="N_FECHA_HORA"><number:year number:style="long"/><number:text>-</number:text>
 <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text>
 <number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text>
 <number:seconds number:style="long"/></number:date-style>
<number:date-style style:name="N_DMA"><number:day number:style="long"/><number:text>/</number:text>
 <number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
<number:time-style style:name="N_HORA"><number:hours number:style="long"/><number:text>:</number:text>
 <number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<number:time-style style:name="N_HORA_CENT"><number:hours number:style="long"/><number:text>:</number:text>
 <number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long" number:decimal-places="2"/></number:time-style>
<number:time-style style:name="N_DURACION" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text>
 <number:minutes number:style="long"/></number:time-style>
<number:number-style style:name="N_MILES"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:number-style style:name="N_DOS"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>
<number:percentage-style style:name="N_PORC"><number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:currency-style style:name="N_MONEDA"><number:currency-symbol>$</number:currency-symbol><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
<number:boolean-style style:name="N_BOOL"><number:boolean/></number:boolean-style>
""" + "".join(f'<style:style style:name="{cell}" style:family="table-cell" style:data-style-name="{data}"/>'
              for cell, data in (("fecha", "N_FECHA"), ("fecha_hora", "N_FECHA_HORA"), ("dma", "N_DMA"),
                                 ("hora", "N_HORA"), ("hora_cent", "N_HORA_CENT"), ("duracion", "N_DURACION"),
                                 ("miles", "N_MILES"), ("dos", "N_DOS"), ("porc", "N_PORC"), ("moneda", "N_MONEDA"),
                                 ("bool", "N_BOOL"))) + """
<style:style style:name="T_NEGRITA" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="T_ROJO" style:family="text"><style:text-properties fo:color="#ff0000" fo:font-style="italic"/></style:style>
"""


def cell(value=None, style=None, formula=None, kind=None, xml_text=None):
    """One ODS cell: a number, a str, a bool, ("date", "2024-03-15"), ("time", "PT1H"), or a formula."""
    from xml.sax.saxutils import escape, quoteattr
    attributes = f' table:style-name="{style}"' if style else ""
    if formula is not None:
        return f"<table:table-cell{attributes} table:formula={quoteattr('of:' + formula)}/>"
    if value is None and xml_text is None:
        return "<table:table-cell/>"
    if xml_text is not None:
        return f'<table:table-cell office:value-type="string"><text:p>{xml_text}</text:p></table:table-cell>'
    if isinstance(value, bool):
        return (f'<table:table-cell{attributes} office:value-type="boolean" office:boolean-value="{str(value).lower()}">'
                f'<text:p>{str(value).upper()}</text:p></table:table-cell>')
    if isinstance(value, (int, float)):
        return f'<table:table-cell{attributes} office:value-type="float" office:value="{value!r}"/>'
    if isinstance(value, tuple) and value[0] == "date":
        return f'<table:table-cell{attributes} office:value-type="date" office:date-value="{value[1]}"/>'
    if isinstance(value, tuple) and value[0] == "time":
        return f'<table:table-cell{attributes} office:value-type="time" office:time-value="{value[1]}"/>'
    lines = "".join(f"<text:p>{escape(line)}</text:p>" for line in value.split("\n"))
    return f'<table:table-cell office:value-type="string">{lines}</table:table-cell>'


def rows(*table):
    return "".join("<table:table-row>" + "".join(c if isinstance(c, str) and c.startswith("<table:") else cell(c)
                                                  for c in r) + "</table:table-row>" for r in table)


def lo(name, sheets, **options):
    return libreoffice_xls(name, fods(sheets, extra_styles=STYLES, **options))


def formulas_sheet():
    return ("Formulas", rows(
        ["Que", "Formula"],
        ["numero", cell(formula="=1815*1")],
        ["division", cell(formula="=2/3")],
        ["texto", cell(formula='="Precio "&"final"')],
        ["texto vacio", cell(formula='=""')],
        ["texto largo", cell(formula='=REPT("ab";200)')],
        ["verdadero", cell(formula="=1=1")],
        ["falso", cell(formula="=1=2")],
        ["TRUE()", cell(formula="=TRUE()")],
        ["#N/A", cell(formula="=NA()")],
        ["#DIV/0!", cell(formula="=1/0")],
        ["#VALUE!", cell(formula='="a"+1')],
        ["suma", cell(formula="=SUM(B2:B3)")],
        ["fecha", cell(style="fecha", formula="=DATE(2150;6;30)")],
        ["constante verdadera", True],
        ["constante falsa", False],
    ))


def prices_sheet():
    return ("Precios", rows(
        ["CODIGO", "DESCRIPCION", "PRECIO"],
        ["A001", "Tornillo", cell(formula="=1815*1")],
        ["A002", "Tuerca", cell(formula="=B99+12.5")],
        ["A003", "Arandela", cell(formula="=ROUND(10/3;2)")],
        ["A004", "Clavo", cell(formula="=NA()")],
    ))


DATES = ["1900-02-28", "1900-03-01", "1999-12-31", "2024-02-29", "2100-02-28", "2100-03-01", "2150-06-30",
         "2999-12-31", "9999-12-31"]


def dates_sheet(dates=DATES):
    return ("Fechas", rows(
        ["Fecha", "Dia/mes/ano"],
        *[[cell(("date", d), "fecha"), cell(("date", d), "dma")] for d in dates],
        ["Fecha y hora", "Hora"],
        [cell(("date", "2024-03-15T13:45:30"), "fecha_hora"), cell(("time", "PT13H45M30S"), "hora")],
        [cell(("date", "2999-12-31T23:59:59"), "fecha_hora"), cell(("time", "PT23H59M59.99S"), "hora")],
        [cell(("date", "9999-12-31T12:00:00"), "fecha_hora"), cell(("time", "PT23H59M59.99S"), "hora_cent")],
        ["Duracion", "Numero con formato de duracion"],
        [cell(("time", "PT60H30M00S"), "duracion"), cell(2.5208333333333335, "duracion")],
        [cell(("time", "PT0H45M00S"), "duracion"), cell(("time", "PT100H00M00S"), "duracion")],
    ))


def numbers_sheet():
    return ("Numeros", rows(
        ["General", "Formato"],
        [0, cell(1234.5, "miles")],
        [-1, cell(12.3456, "dos")],
        [1.5, cell(0.125, "porc")],
        [0.1, cell(1234567.891, "moneda")],
        [1 / 3, cell(-0.5, "moneda")],
        [123456789012345, cell(1, "bool")],
        [1e20, cell(0, "bool")],
        [1e-10, cell(1e15, "miles")],
        [-0.0001, cell(2.5, "dos")],
        [65536, cell(-1234.5678, "miles")],
        [0.30000000000000004, cell(99.995, "dos")],
        [2 ** 31, cell(2 ** 53, "dos")],
    ))


def texts_sheet():
    return ("Textos", rows(
        ["Texto", "Otro"],
        ["007", " con espacios "],
        ["Piñón Ñandú", "€ 12,50"],
        ["中文 テキスト", "línea 1\nlínea 2"],
        ["=no es formula", "'apostrofo"],
        ["TRUE", "#N/A"],
        ["12.5", "1/2"],
        [cell(xml_text='normal <text:span text:style-name="T_NEGRITA">negrita</text:span> y '
                        '<text:span text:style-name="T_ROJO">roja</text:span>'),
         cell(xml_text='<text:span text:style-name="T_NEGRITA">Todo negrita</text:span>')],
    ))


def libreoffice_corpus():
    keep(lo("formulas_lo", [prices_sheet(), formulas_sheet()]))
    keep(lo("fechas_lo", [dates_sheet()]))
    # (No date before 1904 in the 1904 system: Excel shows none.)
    keep(lo("fechas_1904_lo", [dates_sheet([d for d in DATES if d >= "1904"])], null_date="1904-01-01"))
    keep(lo("numeros_textos_lo", [numbers_sheet(), texts_sheet()]))
    keep(lo("precios_mixtos_lo", [mixed_prices_sheet()]))
    keep(lo("textos_largos_lo", [("Largos", rows(
        ["10000", "x" * 9999 + "y"],
        ["32767", "".join(chr(ord("a") + i % 26) for i in range(32766)) + "Z"],
        ["9000 de dos bytes", ("ñ€" * 4500)],
        ["despues", "fin"]))]))
    # Enough texts for the shared-string table to go on in CONTINUE records, some of them in two
    # bytes a character (the euro sign), so that a text is cut between records in either form.
    many = [[f"Articulo {i:04d} {'ñandú' if i % 3 == 0 else 'texto'}{' €' if i % 7 == 0 else ''}", i]
            for i in range(700)]
    keep(lo("compartidos_lo", [("Compartidos", rows(["Descripcion", "Numero"], *many))]))
    sheets = [(f"Hoja{i}", rows([f"Hoja {i}"], [i])) for i in range(1, 41)]
    keep(lo("muchas_hojas_lo", sheets))
    far = ("Lejanas", rows(["A1"]) + '<table:table-row table:number-rows-repeated="4998"><table:table-cell/></table:table-row>'
           + rows([cell(None)] * 30 + ["AE5000"]) +
           '<table:table-row table:number-rows-repeated="60535"><table:table-cell/></table:table-row>'
           + '<table:table-row><table:table-cell table:number-columns-repeated="255"/>'
           + cell("IV65536") + "</table:table-row>")
    keep(lo("lejanas_lo", [far]))
    keep(lo("hoja_protegida_lo", [("Protegida", rows(["CODIGO", "PRECIO"], ["A001", 10.5]))],
            protected_sheets=True))
    chart_data = ("Ventas", rows(["Mes", "Importe"], ["Ene", 10], ["Feb", 20.5], ["Mar", 15], ["Abr", 30]))
    chart = libreoffice_xls_through_uno("grafico_lo", fods([chart_data], extra_styles=STYLES), extras="chart")
    keep(chart)
    # The same chart as gnumeric writes it (its Excel 5/95 exporter leaves charts out).
    keep(ssconvert(chart, "gnumeric_grafico", "excel_biff8"))
    keep(libreoffice_xls_through_uno("dibujos_lo", fods([chart_data], extra_styles=STYLES), extras="shapes"))


def gnumeric_corpus():
    """ssconvert's three exporters over a LibreOffice workbook it reads first (formulas keep the
    results LibreOffice gave them), and over a CSV whose errors and booleans gnumeric takes as
    constants."""
    mixed = lo("mezcla", [prices_sheet(), formulas_sheet(), texts_sheet(), dates_sheet()])
    keep(ssconvert(mixed, "gnumeric_biff8", "excel_biff8"))
    keep(ssconvert(mixed, "gnumeric_biff5", "excel_biff7"))
    keep(ssconvert(mixed, "gnumeric_dos_flujos", "excel_dsf"))
    # gnumeric's own shared-string table: long texts and many short ones cut between its CONTINUE
    # records where gnumeric cuts them.
    texts = lo("textos", [("Textos", rows(["9000 de dos bytes", "ñ€" * 4500], ["5000", "x" * 5000],
                                          *[[f"Compartido {i} ñandú{' €' if i % 5 == 0 else ''}"] for i in range(400)]))])
    keep(ssconvert(texts, "gnumeric_textos", "excel_biff8"))
    constants = os.path.join(WORK, "constantes.csv")
    with open(constants, "w", encoding="utf-8") as f:
        f.write("Valor,Otro\n#N/A,TRUE\n#DIV/0!,FALSE\n#REF!,1.5\n#VALUE!,-3\n#NUM!,texto\n#NAME?,0\n#NULL!,\n")
    keep(ssconvert(constants, "gnumeric_constantes", "excel_biff8"))
    keep(ssconvert(constants, "gnumeric_constantes_biff5", "excel_biff7"))


def xlwt_corpus():
    """xlwt's cells. (Not its formulas: xlwt stores no result with them, an empty text, and Excel
    and LibreOffice compute them as they open the workbook; a reader of what a workbook holds has
    nothing to show there.)"""
    import datetime
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    date_time = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
    sheet = book.add_sheet("Tipos")
    for c, h in enumerate(["CODIGO", "PRECIO", "ALTA", "ACTIVO", "NOTA"]):
        sheet.write(0, c, h)
    data = [
        ["A001", 10.5, datetime.date(2024, 3, 15), True, "Tornillo"],
        ["A002", 3, datetime.date(2150, 6, 30), False, "Piñón"],
        ["A003", 0, datetime.datetime(2999, 12, 31, 23, 59, 59), True, ""],
        ["A004", -1250.75, datetime.date(9999, 12, 31), False, "fin"],
        ["A005", 123456789, datetime.date(1900, 3, 1), True, "€"],
    ]
    for r, values in enumerate(data, start=1):
        for c, v in enumerate(values):
            style = date_time if isinstance(v, datetime.datetime) else date if isinstance(v, datetime.date) else None
            sheet.write(r, c, v, style) if style else sheet.write(r, c, v)
    sheet.row(7).set_cell_error(0, 0x2A)  # #N/A
    sheet.row(7).set_cell_error(1, 0x07)  # #DIV/0!
    sheet.write(8, 0, 1e-7)
    sheet.write(8, 1, 2 ** 40)
    path = os.path.join(WORK, "xlwt_tipos.xls")
    book.save(path)
    keep(path)

def mixed_prices_sheet():
    """A price column of number cells beside a text, as a supplier's list holds one."""
    return ("Hoja1", rows(
        ["CODIGO", "DESCRIPCION", "PRECIO"],
        ["M1", "Mixta uno", 1.234],
        ["M2", "Mixta dos", 0.125],
        ["M3", "Mixta tres", 12.375],
        ["M4", "Mixta cuatro", 1234.5],
        ["M5", "Mixta cinco", "consultar"],
    ))


# Texts of every script a supplier's descriptions may be written in, and ASCII codes beside them.
SCRIPTS = ["日本語の説明", "あいう", "カタカナ", "中文说明", "한국어 설명", "Ελληνικά", "עברית", "مرحبا",
           "Привет", "ภาษาไทย", "Piñón Ñandú", "A-101", "ABCD", "B0", "Tornillo 3/8"]


def cells_corpus():
    """The workbooks of the tests of a cell's kind and value (data/celdas/): the mixed price column
    as LibreOffice writes it in .xlsx, with LibreOffice's reading beside it (the .xls is in the
    corpus); the prices of xlwt written as formulas, whose results xlwt does not store; and the
    texts of every script as gnumeric writes them in an Excel 5/95 workbook (code page 1200: UTF-16
    for a text that is not all ASCII, one byte a character for one that is), beside the Excel 97
    workbook of LibreOffice gnumeric read them from (LibreOffice reads neither these Excel 5 texts
    nor, once they hold no zero byte, even their first characters)."""
    import xlwt
    source = os.path.join(WORK, "precios_mixtos_lo.fods")
    with open(source, "w", encoding="utf-8") as f:
        f.write(fods([mixed_prices_sheet()], extra_styles=STYLES))
    soffice("--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", WORK, source)
    keep(os.path.join(WORK, "precios_mixtos_lo.xlsx"), folder=CELLS_OUT, extension=".xlsx")

    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Hoja1")
    for c, h in enumerate(["CODIGO", "DESCRIPCION", "PRECIO"]):
        sheet.write(0, c, h)
    for r, (code, text, formula) in enumerate([("F1", "Formula uno", "2*5"), ("F2", "Formula dos", "10+0.5"),
                                               ("F3", "Formula tres", "ROUND(10/3,2)")], start=1):
        sheet.write(r, 0, code)
        sheet.write(r, 1, text)
        sheet.write(r, 2, xlwt.Formula(formula))
    book.save(os.path.join(CELLS_OUT, "formulas_xlwt.xls"))

    scripts = lo("escrituras_lo", [("Textos", rows(["Texto"], *[[t] for t in SCRIPTS]))])
    shutil.copyfile(scripts, os.path.join(CELLS_OUT, "escrituras_lo.xls"))
    shutil.copyfile(ssconvert(scripts, "escrituras_gnumeric_biff5", "excel_biff7"),
                    os.path.join(CELLS_OUT, "escrituras_gnumeric_biff5.xls"))


def main():
    # The folders are this script's: remade whole.
    shutil.rmtree(OUT, ignore_errors=True)
    shutil.rmtree(ENCRYPTED_OUT, ignore_errors=True)
    shutil.rmtree(CELLS_OUT, ignore_errors=True)
    try:
        protected_workbooks()
        libreoffice_corpus()
        gnumeric_corpus()
        xlwt_corpus()
        cells_corpus()
    finally:
        if not os.environ.get("KEEP_WORK"):
            shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
