"""Reads an exported file with an independent reader and prints its rows
as JSON (a list of rows, each a list of strings, trailing empties dropped).

    peers.py FORMAT PATH [ARG]
"""
import csv
import json
import sys


def trim(rows):
    out = []
    for r in rows:
        r = ["" if v is None else str(v) for v in r]
        while r and r[-1] == "":
            r.pop()
        out.append(r)
    return out


def fixed(path, widths):
    widths = [int(w) for w in widths.split(",")]
    data = open(path, "rb").read().decode("cp1252")
    assert data.endswith("\r\n"), "no CR LF at the end"
    rows = []
    for line in data[:-2].split("\r\n"):
        row, at = [], 0
        for w in widths:
            row.append(line[at:at + w].rstrip(" "))
            at += w + 1
        rows.append(row)
    return rows


def delimited(path, sep):
    with open(path, newline="", encoding="cp1252") as f:
        return list(csv.reader(f, delimiter=sep))


def utf8csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def html(path):
    from html.parser import HTMLParser

    class P(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.rows, self.cell = [], None

        def handle_starttag(self, tag, attrs):
            if tag == "tr":
                self.rows.append([])
            elif tag in ("td", "th"):
                self.cell = ""

        def handle_endtag(self, tag):
            if tag in ("td", "th"):
                self.rows[-1].append(self.cell)
                self.cell = None

        def handle_data(self, data):
            if self.cell is not None:
                self.cell += data

    raw = open(path, "rb").read()
    assert b'<meta charset="utf-8">' in raw
    p = P()
    p.feed(raw.decode("utf-8"))
    return p.rows


def xml(path):
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    cols = [c.get("title") for c in root.find("columns")]
    rows = [cols]
    for r in root.find("rows"):
        rows.append([c.text or "" for c in r])
    return rows


def sql(path):
    import sqlite3
    db = sqlite3.connect(":memory:")
    db.executescript(open(path, encoding="utf-8").read())
    table = db.execute("select name from sqlite_master").fetchone()[0]
    cur = db.execute('select * from "%s"' % table.replace('"', '""'))
    return [[d[0] for d in cur.description]] + [list(r) for r in cur]


def dbf(path):
    import dbfread
    t = dbfread.DBF(path, char_decode_errors="strict")
    return [list(t.field_names)] + [list(r.values()) for r in t]


def xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True)
    ws = wb.worksheets[0]
    return [list(r) for r in ws.iter_rows(values_only=True)]


def xls(path):
    import xlrd
    wb = xlrd.open_workbook(path)
    rows = []
    for s in wb.sheets():
        rows.append(["#sheet", s.name, str(s.nrows)])
        for r in range(s.nrows):
            rows.append([str(v) for v in s.row_values(r)])
    return rows


readers = {"fixed": fixed, "delimited": delimited, "csv": utf8csv, "html": html, "xml": xml, "sql": sql,
           "dbf": dbf, "xlsx": xlsx, "xls": xls}
fmt, path = sys.argv[1], sys.argv[2]
args = sys.argv[3:]
print(json.dumps(trim(readers[fmt](path, *args))))
