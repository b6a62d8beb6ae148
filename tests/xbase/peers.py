#!/usr/bin/python3
"""Independent readers and a writer for the table engine's peer tests.

read-dbfread T.dbf / read-dbf T.dbf print every record as one JSON object in
the format of `xbasetool dump`, live records first, then deleted ones (the
readers list them apart), each without "_recno".
write-dbf T.dbf vfp|fp|db3 writes a table with python-dbf.
"""
import base64
import datetime
import decimal
import json
import sys


def render(fields, values, deleted):
    """fields: (name, type, decimals, is_binary_memo); values: parallel list."""
    out = ['"_deleted":' + ('true' if deleted else 'false')]
    for (name, ftype, dec, binary), v in zip(fields, values):
        if ftype in 'CV':
            s = json.dumps((v or '').rstrip(' '), ensure_ascii=False)
        elif binary:
            s = json.dumps(base64.b64encode(bytes(v or b'')).decode('ascii'))
        elif ftype in 'MB' and not isinstance(v, float):
            if isinstance(v, bytes):
                v = v.decode('cp1252')
            s = json.dumps(v or '', ensure_ascii=False)
        elif ftype == 'D':
            s = json.dumps(v.isoformat() if v else '')
        elif ftype == 'T':
            s = json.dumps(v.isoformat(timespec='milliseconds') if v else '')
        elif ftype in 'NF':
            s = 'null' if v is None else '%.*f' % (dec, v)
        elif ftype == 'I':
            s = str(int(v or 0))
        elif ftype == 'Y':
            s = '%.4f' % decimal.Decimal(v or 0)
        elif ftype == 'B':
            s = repr(float(v))
            if s.endswith('.0'):  # shortest form, as the engine writes it
                s = s[:-2]
        elif ftype == 'L':
            s = 'true' if v else 'false'
        else:
            s = json.dumps(str(v))
        out.append(json.dumps(name, ensure_ascii=False) + ':' + s)
    return '{' + ','.join(out) + '}'


def read_dbfread(path):
    import dbfread
    t = dbfread.DBF(path, encoding='cp1252', char_decode_errors='strict', load=True)
    fields = [(f.name, f.type, f.decimal_count, f.type in 'GPW' or (f.type == 'B' and t.header.dbversion not in (0x30, 0x31, 0x32)))
              for f in t.fields]
    for recs, deleted in ((t.records, False), (t.deleted, True)):
        for r in recs:
            print(render(fields, [r[f[0]] for f in fields], deleted))


def read_dbf(path):
    import dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    fields = []
    for name in t.field_names:
        info = t.field_info(name)
        ftype = chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type)
        fields.append((name, ftype, info.decimal, ftype in 'GPW'))
    live, dead = [], []
    for r in t:
        vals = [r[f[0]] for f in fields]
        (dead if dbf.is_deleted(r) else live).append(vals)
    fields = [(f[0].upper(),) + f[1:] for f in fields]
    for recs, deleted in ((live, False), (dead, True)):
        for vals in recs:
            print(render(fields, vals, deleted))
    t.close()


def write_dbf(path, kind):
    import dbf
    if kind == 'vfp':
        spec = 'name C(20); born D; stamp T; amount N(10,2); ratio F(12,4); count I; ok L; price Y; real B; notes M'
    else:
        spec = 'name C(20); born D; amount N(10,2); ok L' + ('; notes M' if kind == 'fp' else '')
    t = dbf.Table(path, spec, dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    rows = [
        ('Éthier « ½ » €', datetime.date(1999, 12, 31), datetime.datetime(2000, 12, 31, 23, 59, 59, 999000),
         -1234.5, 0.125, -7, True, decimal.Decimal('12.3456'), 0.1, 'memo\r\n\ttext € ' + 'x' * 70),
        (' leading', None, None, None, None, 0, False, decimal.Decimal(0), 2.5, ''),
        ('Straße', datetime.date(2024, 2, 29), datetime.datetime(2001, 1, 1, 0, 0, 0, 1000),
         9999999.99, -3.5, 2147483646, None, decimal.Decimal('-1'), -1e-5, 'Œuvre'),
    ]
    names = [n.split()[0] for n in spec.split(';')]
    cols = {'name': 0, 'born': 1, 'stamp': 2, 'amount': 3, 'ratio': 4, 'count': 5, 'ok': 6, 'price': 7, 'real': 8,
            'notes': 9}
    for row in rows:
        t.append(dict((n, row[cols[n]]) for n in names if row[cols[n]] is not None))
    dbf.delete(t[1])
    t.close()


if __name__ == '__main__':
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == 'read-dbfread':
        read_dbfread(path)
    elif cmd == 'read-dbf':
        read_dbf(path)
    elif cmd == 'write-dbf':
        write_dbf(path, sys.argv[3])
    else:
        sys.exit('unknown command')
