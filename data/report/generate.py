#!/usr/bin/env python3
"""Generates the report templates of data/report/<FR|EN>/<Letter|A4>/ from one
description per report. Run it after changing a description:

    python3 data/report/generate.py            # writes beside this script
    python3 data/report/generate.py OUTDIR     # writes elsewhere (the tests compare)

Every template carries the organisation's name and address from the
`enregist` row, the report's title and print date, aligned columns or labelled
card sections, and "page N of M" in its footer. The format is described in
README.md beside this script.
"""
import os
import struct
import subprocess
import sys
from xml.sax.saxutils import escape, quoteattr

PAPERS = {"Letter": (215.9, 279.4), "A4": (210.0, 297.0)}
MARGIN = {"left": 15, "top": 12, "right": 15, "bottom": 12}
ACCENT = "#1f4e79"
HEAD_FILL = "#dce6f1"
STRIPE = "#f2f5f9"
GREY = "#555555"
RULE = "#a6a6a6"
FONT_SIZE = 8.5
TITLE_SIZE = 15

DATE = {"FR": "d mmmm yyyy", "EN": "mmmm d, yyyy"}
DATE_TIME = {"FR": "d mmmm yyyy 'à' hh'h'nn", "EN": "mmmm d, yyyy 'at' h:nn am/pm"}
WORDS = {
    "printed": {"FR": "Imprimé le", "EN": "Printed on"},
    "page": {"FR": "Page [PAGE#] de [TOTALPAGES]", "EN": "Page [PAGE#] of [TOTALPAGES]"},
    "total": {"FR": "Total :", "EN": "Total:"},
    "tel": {"FR": "Tél. :", "EN": "Tel.:"},
    "yes": {"FR": "Oui", "EN": "Yes"},
    "no": {"FR": "Non", "EN": "No"},
}


# --------------------------------------------------------------------------- text widths
#
# Boxes are sized from the advance widths of the font the engine draws with. The
# engine lays text out unhinted and without kerning, so a line is as wide as the
# sum of its glyphs' advances: read here from the same font files fontconfig
# gives the engine.

FONT = "DejaVu Sans"
DEFAULT_SIZE = 9  # a text object's size and padding when it names none
DEFAULT_PADDING = 0.5
FIT_SLACK = 0.3  # mm kept free beside the widest fixed text
LIGATURES = {"fi": "\ufb01", "fl": "\ufb02"}


class Face:
    """Advance widths of one TrueType face, from its cmap (format 4) and hmtx tables."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        u16 = lambda at: struct.unpack_from(">H", data, at)[0]
        tables = {}
        for i in range(u16(4)):
            tag, _, off, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
            tables[tag] = off
        self.path = path
        self.units_per_em = u16(tables[b"head"] + 18)
        count = u16(tables[b"hhea"] + 34)
        advances = [u16(tables[b"hmtx"] + 4 * i) for i in range(count)]
        self.advance = {}
        cmap = tables[b"cmap"]
        for i in range(u16(cmap + 2)):
            platform, encoding, off = struct.unpack_from(">HHI", data, cmap + 4 + 8 * i)
            sub = cmap + off
            if (platform, encoding) != (3, 1) or u16(sub) != 4:
                continue
            segments = u16(sub + 6) // 2
            ends, starts = sub + 14, sub + 16 + 2 * segments
            deltas, offsets = starts + 2 * segments, starts + 4 * segments
            for s in range(segments):
                start, end = u16(starts + 2 * s), u16(ends + 2 * s)
                delta, offset = struct.unpack_from(">h", data, deltas + 2 * s)[0], u16(offsets + 2 * s)
                for ch in range(start, min(end, 0xFFFE) + 1):
                    glyph = ch if offset == 0 else u16(offsets + 2 * s + offset + 2 * (ch - start))
                    glyph = (glyph + delta) & 0xFFFF if glyph else 0
                    if glyph:
                        self.advance[ch] = advances[min(glyph, count - 1)]

    def glyph(self, ch):
        if ord(ch) not in self.advance:
            sys.exit("%s has no glyph for %r: the engine would draw it in another font" % (self.path, ch))
        return self.advance[ord(ch)]

    def ems(self, s):
        """Width in ems. A ligature the engine forms counts at the wider of its glyph and its letters."""
        total, i = 0, 0
        while i < len(s):
            lig = LIGATURES.get(s[i:i + 2])
            if lig and ord(lig) in self.advance:
                total += max(self.advance[ord(lig)], self.glyph(s[i]) + self.glyph(s[i + 1]))
                i += 2
            else:
                total += self.glyph(s[i])
                i += 1
        return total / self.units_per_em


_faces = {}


def face(bold, italic):
    key = (bool(bold), bool(italic))
    if key not in _faces:
        style = ":bold" * key[0] + ":italic" * key[1]
        try:
            path = subprocess.run(["fc-match", "-f", "%{file}", FONT + style], capture_output=True, text=True,
                                  check=True).stdout
        except (OSError, subprocess.CalledProcessError):
            path = ""
        if "DejaVuSans" not in os.path.basename(path):
            sys.exit("%s%s is not installed (Debian: fonts-dejavu-core); fontconfig gives %r"
                     % (FONT, style, path))
        _faces[key] = Face(path)
    return _faces[key]


def text_width(s, size, bold=False, italic=False):
    """Millimetres; size in points."""
    return face(bold, italic).ems(s) * size * 25.4 / 72


def box_width(s, size, bold=False, italic=False, padding=DEFAULT_PADDING):
    """The width of a box that holds s on one line."""
    return text_width(s, size, bold, italic) + 2 * padding + FIT_SLACK


def fixed_text(content):
    """What a text prints whatever its values: its content without the [expressions]."""
    out, i = [], 0
    while i < len(content):
        if content.startswith("[[", i):
            out.append("[")
            i += 2
        elif content[i] == "[":
            # As the engine reads it: quotes count before the format's "|" only.
            quote, bar = None, False
            i += 1
            while quote or content[i] != "]":
                if quote:
                    quote = None if content[i] == quote else quote
                elif content[i] in "\"'" and not bar:
                    quote = content[i]
                elif content[i] == "|":
                    bar = True
                i += 1
            i += 1
        else:
            out.append(content[i])
            i += 1
    return "".join(out)


def check_fits(content, w, kw):
    """A text that does not wrap is cut to its box: its fixed part must fit whole."""
    fixed = fixed_text(content).strip()
    if kw.get("wrap") or not fixed:
        return
    need = box_width(fixed, kw.get("size", DEFAULT_SIZE), kw.get("bold"), kw.get("italic"),
                     kw.get("padding", DEFAULT_PADDING))
    if need > w + 1e-9:
        sys.exit("%r needs %.1f mm and has %.1f: widen its box" % (fixed, need, w))


def num(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None or v is False:
            continue
        if v is True:
            v = "1"
        if isinstance(v, float):
            v = num(v)
        out.append("%s=%s" % (k.replace("_", "-"), quoteattr(str(v))))
    return " ".join(out)


def text(x, y, w, h, content, **kw):
    check_fits(content, w, kw)
    return "<text %s>%s</text>" % (attrs(x=float(x), y=float(y), w=float(w), h=float(h), **kw), escape(content))


def rtf(x, y, w, h, content, **kw):
    return "<rtf %s>%s</rtf>" % (attrs(x=float(x), y=float(y), w=float(w), h=float(h), **kw), escape(content))


def line(x1, y1, x2, y2, **kw):
    return "<line %s/>" % attrs(x1=float(x1), y1=float(y1), x2=float(x2), y2=float(y2), **kw)


def band(tag, height, items, **kw):
    inner = "".join("\n    " + i for i in items)
    return "  <%s %s>%s\n  </%s>" % (tag, attrs(height=float(height), **kw), inner, tag)


def phone_format(paper):
    # North American numbers go with Letter paper, European ones with A4.
    return "phoneA" if paper == "Letter" else "phoneE"


class Ctx:
    def __init__(self, lang, paper):
        self.lang = lang
        self.paper = paper
        self.width = PAPERS[paper][0] - MARGIN["left"] - MARGIN["right"]
        self.phone = phone_format(paper)

    def t(self, pair):
        if callable(pair):
            return pair(self)
        return pair[self.lang] if isinstance(pair, dict) else pair[0 if self.lang == "FR" else 1]

    def field(self, src, name, fmt=None):
        return '[%s."%s"%s]' % (src, name, "|" + fmt if fmt else "")

    def tel(self, src, name):
        return self.field(src, name, self.phone)

    def date(self, src, name):
        return self.field(src, name, DATE[self.lang])

    def yesno(self, src, name):
        return self.field(src, name, "bool:%s;%s" % (WORDS["yes"][self.lang], WORDS["no"][self.lang]))


def title_band(c, title, subtitles=()):
    """Organisation block on the left, title and print date on the right."""
    w = c.width
    name = c.t(title)
    # The title takes the room it needs from 45 % of the width up to 60 %; past
    # that its size comes down.
    title_w = min(max(w * 0.45, box_width(name, TITLE_SIZE, bold=True)), w * 0.6)
    size = TITLE_SIZE
    while box_width(name, size, bold=True) > title_w:
        size -= 0.5
        if size < 9:
            sys.exit("the title %r does not fit its band: shorten it" % name)
    left = w - title_w
    items = [
        text(0, 0, left, 7, '[enregist."COMPAGNY"]', size=13, bold=True, color=ACCENT),
        text(0, 7.5, left, 4.5, '[enregist."ADRESS"]', size=8, color=GREY),
        text(0, 11.5, left, 4.5,
             '[TRIM(enregist."CITY") + "  " + TRIM(enregist."ETAT") + "  " + TRIM(enregist."CP")]',
             size=8, color=GREY),
        text(0, 15.5, left, 4.5, "%s %s" % (WORDS["tel"][c.lang], c.tel("enregist", "PHONE_OFFI")), size=8,
             color=GREY),
        text(left, 0, title_w, 8, name, size=size, bold=True, color=ACCENT, align="right"),
        text(left, 9, title_w, 4.5, "%s [DATE|%s]" % (WORDS["printed"][c.lang], DATE[c.lang]), size=8,
             color=GREY, align="right"),
    ]
    y = 13.5
    for sub, cond in subtitles:
        items.append(text(w * 0.3, y, w * 0.7, 4.5, c.t(sub), size=8.5, bold=True, align="right",
                          **({"if": cond} if cond else {})))
        y += 4.5
    bottom = max(22.0, y + 1.5)
    items.append(line(0, bottom, w, bottom, width=0.6, color=ACCENT))
    return band("title", bottom + 3, items)


def page_footer(c, title):
    w = c.width
    return band("pagefooter", 8, [
        line(0, 1.5, w, 1.5, width=0.3, color=RULE),
        text(0, 2.5, w * 0.7, 4.5, '[enregist."COMPAGNY"]  —  %s' % c.t(title), size=7, color=GREY),
        text(w * 0.7, 2.5, w * 0.3, 4.5, WORDS["page"][c.lang], size=7, color=GREY, align="right"),
    ])


def header_xml(c, name):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- Generated by data/report/generate.py; edit the description there. -->\n'
            '<report name=%s lang="%s" version="1">\n'
            '  <page size="%s" orientation="portrait" left="%s" top="%s" right="%s" bottom="%s"/>\n'
            % (quoteattr(name), c.lang, c.paper, MARGIN["left"], MARGIN["top"], MARGIN["right"],
               MARGIN["bottom"]))


def sources_xml(sources):
    return "".join('  <source name="%s" range="%s"/>\n' % (n, r) for n, r in sources)


# --------------------------------------------------------------------------- lists

HEAD_SIZE = 8
HEAD_PADDING = 1


MIN_FONT_SIZE = FONT_SIZE * 0.75  # the engine prints a value that does not fit down to this size


def least_width(c, col):
    """A column holds its heading, and its widest value (a sixth element, when given) on one line at the
    least size the engine prints it: such values (numbers, codes) must not wrap."""
    need = box_width(c.t(col[2]), HEAD_SIZE, bold=True, padding=HEAD_PADDING)
    if len(col) > 5:
        need = max(need, box_width(c.t(col[5]), MIN_FONT_SIZE, padding=1))
    return need


def columns_layout(c, columns):
    """Columns share the width by their weights, none narrower than its heading or its widest value."""
    least = [least_width(c, col) for col in columns]
    widths = [None] * len(columns)
    while True:
        free = [i for i in range(len(columns)) if widths[i] is None]
        room = c.width - sum(widths[i] for i in range(len(columns)) if widths[i] is not None)
        weight = sum(columns[i][1] for i in free)
        narrow = [i for i in free if room * columns[i][1] / weight < least[i]]
        if not narrow:
            break
        for i in narrow:
            widths[i] = least[i]
    for i in free:
        widths[i] = room * columns[i][1] / weight
    if sum(widths) > c.width + 1e-9:
        sys.exit("the headings of %s need %.1f mm and the page has %.1f" % (
            ", ".join(c.t(col[2]) for col in columns), sum(widths), c.width))
    x = 0.0
    out = []
    for col, w in zip(columns, widths):
        out.append((x, w, col))
        x += w
    return out


def list_report(c, d):
    src = d["source"]
    cols = columns_layout(c, d["columns"])
    heads = [text(x, 0, w, 6, c.t(col[2]), size=HEAD_SIZE, bold=True, fill=HEAD_FILL, color=ACCENT,
                  border="bottom", border_color=ACCENT, valign="middle", padding=HEAD_PADDING,
                  align=col[4] if len(col) > 4 else None) for x, w, col in cols]
    cells = []
    for x, w, col in cols:
        value = col[0](c) if callable(col[0]) else c.field(src, col[0], col[3] if len(col) > 3 else None)
        cells.append(text(x, 0, w, 5, value, size=FONT_SIZE, valign="middle", padding=1,
                          align=col[4] if len(col) > 4 else None))
    data = band("data", 5, cells, source=src, stripe=STRIPE)
    body = data
    group = d.get("group")
    if group:
        head = band("header", 8, [text(0, 2, c.width, 5.5, group["label"](c), bold=True, size=9.5, color=ACCENT,
                                       border="bottom", border_color=RULE)])
        foot = band("footer", 7, [text(0, 0.5, c.width, 4.5, c.t(group["count"]), italic=True, size=7.5,
                                       color=GREY, align="right")])
        gattrs = attrs(expr=group["expr"], **({"if": group["if"]} if group.get("if") else {}))
        indent = lambda s: "\n".join("  " + l for l in s.split("\n"))
        body = "  <group %s>\n%s\n%s\n%s\n  </group>" % (
            gattrs, indent(head.replace("<header", "<header")), indent(data), indent(foot))
    summary = band("summary", 10, [
        line(0, 1, c.width, 1, width=0.3, color=ACCENT),
        text(0, 2.5, c.width, 5, "%s [COUNT] %s" % (WORDS["total"][c.lang], c.t(d["noun"])), bold=True),
    ])
    parts = [header_xml(c, d["name"]), sources_xml([("enregist", "current"), (src, "all")]),
             title_band(c, d["title"], d.get("subtitles", ())), "\n",
             band("pageheader", 7, heads), "\n", body, "\n", summary, "\n", page_footer(c, d["title"]),
             "\n</report>\n"]
    return "".join(parts)


# --------------------------------------------------------------------------- cards

LABEL_SIZE = 8


def label_text(c, pair):
    return c.t(pair) + (" :" if c.lang == "FR" else ":")


def card_report(c, d):
    src = d["source"]
    w = c.width
    half = w / 2
    labels = [label_text(c, row[0]) for section in d["sections"] if section[1] and section[1][0] != "memo"
              for row in section[1]]
    # One label column for the whole card, as wide as its widest label.
    label_w = max(box_width(l, LABEL_SIZE) for l in labels)
    out = [header_xml(c, d["name"]),
           sources_xml([("enregist", "current")] + [(s, "current") for s in d.get("sources", [src])]),
           title_band(c, d["title"], d.get("subtitles", ())), "\n"]
    if d.get("banner"):
        out.append(band("data", 12, [
            text(0, 1, w, 9, d["banner"](c), size=13, bold=True, fill=HEAD_FILL, color=ACCENT, padding=2,
                 valign="middle", border="left", border_width=1.5, border_color=ACCENT)], source=src))
        out.append("\n")
    for section in d["sections"]:
        stitle, rows = section[0], section[1]
        cond = section[2] if len(section) > 2 else None
        items = [text(0, 1, w, 5.5, c.t(stitle), bold=True, size=9.5, color=ACCENT, border="bottom",
                      border_color=ACCENT)]
        y = 8.0
        if rows and rows[0] == "memo":
            items.append(rtf(0, y, w, 6, rows[1](c), stretch=True, size=FONT_SIZE, padding=1))
            out.append(band("data", y + 7, items, source=src, **({"if": cond} if cond else {})))
            out.append("\n")
            continue
        col = 0
        for row in rows:
            wide = len(row) > 2 and row[2] == "wide"
            if wide and col == 1:
                y += 6.5
                col = 0
            x = 0 if col == 0 else half + 2
            value_w = (w - label_w) if wide else (half - 2 - label_w)
            items.append(text(x, y, label_w, 5, label_text(c, row[0]), size=LABEL_SIZE, color=GREY,
                              valign="bottom"))
            items.append(text(x + label_w, y, value_w, 5, row[1](c), size=FONT_SIZE, valign="bottom",
                              border="bottom", border_color=RULE, padding=1))
            if wide or col == 1:
                y += 6.5
                col = 0
            else:
                col = 1
        if col == 1:
            y += 6.5
        out.append(band("data", y + 2, items, source=src, **({"if": cond} if cond else {})))
        out.append("\n")
    out.append(page_footer(c, d["title"]))
    out.append("\n</report>\n")
    return "".join(out)


def F(src, name, kind=None):
    """A value of a card row: plain, telephone, date, date-time or yes/no."""
    def value(c):
        if kind == "tel":
            return c.tel(src, name)
        if kind == "date":
            return c.date(src, name)
        if kind == "datetime":
            return c.field(src, name, DATE_TIME[c.lang])
        if kind == "yesno":
            return c.yesno(src, name)
        return c.field(src, name)
    return value


def raw(expr):
    return lambda c: expr


def by_lang(fr, en):
    return lambda c: fr if c.lang == "FR" else en


ROLE = ('[IIF(%s."{f}" = "A", "{A}", IIF(%s."{f}" = "D", "{D}", IIF(%s."{f}" = "E", "{E}", '
        'IIF(%s."{f}" = "R", "{R}", "{C}"))))]')
ROLE_FR = dict(A="Administrateur", D="Directeur", E="Employé", R="Réceptionniste", C="Demandeur")
ROLE_EN = dict(A="Administrator", D="Director", E="Employee", R="Receptionist", C="Requester")


def role(src, field):
    tpl = ROLE % (src, src, src, src)
    return by_lang(tpl.format(f=field, **ROLE_FR), tpl.format(f=field, **ROLE_EN))


def person_sections(src, with_note_condition):
    return [
        (("Identification", "Identification"), [
            (("Nom", "Last name"), F(src, "L_NAME")),
            (("Prénom", "First name"), F(src, "F_NAME")),
            (("No d'employé", "Employee no."), F(src, "NUMB")),
            (("No client", "Client no."), F(src, "CLIENT_NUM")),
            (("Fonction", "Title"), F(src, "FUNCTION")),
            (("Rôle", "Role"), role(src, "USER_TYPE")),
        ]),
        (("Organisation", "Organisation"), [
            (("Compagnie", "Company"), F(src, "COMPAGNY"), "wide"),
            (("Groupe de travail", "Workgroup"), F(src, "DEPARTEMEN")),
            (("Lieu de travail", "Workplace"), F(src, "OFFICE_NAM")),
        ]),
        (("Adresse", "Address"), [
            (("Adresse", "Address"), F(src, "ADRESS"), "wide"),
            (("Ville", "City"), F(src, "CITY")),
            (("Province / État", "State / province"), F(src, "ETAT")),
            (("Pays", "Country"), F(src, "COUNTRY")),
            (("Code postal", "Postal code"), F(src, "CP")),
        ]),
        (("Téléphones et courriel", "Telephones and e-mail"), [
            (("Bureau", "Office"), F(src, "PHONE_OFFI", "tel")),
            (("Poste", "Extension"), F(src, "PHONE_EXT")),
            (("Télécopieur", "Fax"), F(src, "PHONE_FAX", "tel")),
            (("Cellulaire", "Cellular"), F(src, "PHONE_CEL", "tel")),
            (("Domicile", "Home"), F(src, "PHONE_HOME", "tel")),
            (("Téléavertisseur", "Pager"), F(src, "PHONE_PAGE", "tel")),
            (("Courriel", "E-mail"), F(src, "EMAIL"), "wide"),
        ]),
        (("Note générale", "General note"), ["memo", F(src, "NOTE_G")], with_note_condition),
    ]


def company_like_sections(src, name_field, number_field, phone_office, pager, note, extra=()):
    return [
        (("Identification", "Identification"), [
            (("Nom", "Name"), F(src, name_field), "wide"),
            (("Numéro", "Number"), F(src, number_field)),
            (("Bureau", "Office"), F(src, "OFFICE_NAM" if src == "comp_cli" else "OFFICE")),
        ] + list(extra)),
        (("Adresse", "Address"), [
            (("Adresse", "Address"), F(src, "ADRESS"), "wide"),
            (("Ville", "City"), F(src, "CITY")),
            (("Province / État", "State / province"), F(src, "ETAT")),
            (("Pays", "Country"), F(src, "COUNTRY")),
            (("Code postal", "Postal code"), F(src, "CP")),
        ]),
        (("Téléphones et courriel", "Telephones and e-mail"), [
            (("Bureau", "Office"), F(src, phone_office, "tel")),
            (("Poste", "Extension"), F(src, "PHONE_EXT")),
            (("Télécopieur", "Fax"), F(src, "PHONE_FAX", "tel")),
            (("Cellulaire", "Cellular"), F(src, "PHONE_CEL", "tel")),
            (("Téléavertisseur", "Pager"), F(src, pager, "tel")),
            (("Domicile", "Home"), F(src, "PHONE_HOME", "tel")),
            (("Courriel", "E-mail"), F(src, "EMAIL"), "wide"),
        ]),
        (("Note générale", "General note"), ["memo", F(src, note)]),
    ]


def supplier_sections():
    s = "supplier"
    return company_like_sections(s, "SUPPL_NAME", "SUP_NUMB", "PHONE_OFFI", "PHONE_PAG", "NOTE", extra=[
        (("Services offerts", "Services offered"), F(s, "DEPART"), "wide"),
        (("Contact", "Contact"), raw('[TRIM(supplier."F_NAME") + " " + TRIM(supplier."L_NAME")]')),
        (("Fonction", "Title"), F(s, "FUNCTION")),
    ])


REQUESTER_DETAILS = (("Coordonnées du demandeur", "Requester's details"), [
    (("Téléphone", "Telephone"), F("clients", "PHONE_OFFI", "tel")),
    (("Poste", "Extension"), F("clients", "PHONE_EXT")),
    (("Courriel", "E-mail"), F("clients", "EMAIL"), "wide"),
])
# Who printed a work order.
def sender_phone(variable):
    # Stored as typed digits; written as the requester's telephone is.
    return lambda c: "[%s|%s] [%sEXT]" % (variable, c.phone, variable)


ISSUED_BY = (("Émis par", "Issued by"), [
    (("Nom", "Name"), raw("[USER_F_NAME] [USER_L_NAME]")),
    (("Téléphone", "Telephone"), sender_phone("USER_PHONE")),
])
PRIORITY_LABEL = (("Priorité", "Priority"), raw("[VPRIOR]"))
STATE = {
    "FR": '[IIF(%s."SEE_REQ" = 1, "Nouvelle", IIF(%s."SEE_REQ" = 3, "Vue, non assignée", '
          'IIF(%s."SEE_REQ" = 5, "Assignée", IIF(%s."SEE_REQ" = 7, "Terminée", ""))))]',
    "EN": '[IIF(%s."SEE_REQ" = 1, "New", IIF(%s."SEE_REQ" = 3, "Seen, not assigned", '
          'IIF(%s."SEE_REQ" = 5, "Assigned", IIF(%s."SEE_REQ" = 7, "Finished", ""))))]',
}


def request_sections(src, staff_condition):
    code = '[LEFT(TRIM(%s."CODE_SERV"), 3) + %s."NO1"]' % (src, src)
    state = lambda c: STATE[c.lang] % (src, src, src, src)
    hours = lambda a, b: lambda c: '[%s."%s"] h [%s."%s"] min' % (src, a, src, b)
    return [
        (("Demande", "Request"), [
            (("Numéro", "Number"), raw(code)),
            (("État", "State"), state),
            (("Date de la demande", "Requested on"), F(src, "DATEREQTIM", "datetime")),
            PRIORITY_LABEL,
            (("Type de travail", "Work type"), F(src, "WORK_TYPE")),
            (("Facturable", "Billable"), lambda c: '[IIF(%s."CHARGE" = 1, "%s", "%s")]' % (
                src, WORDS["yes"][c.lang], WORDS["no"][c.lang])),
            (("Objet", "Object"), F(src, "OBJET"), "wide"),
        ]),
        (("Demandeur", "Requester"), [
            (("Nom", "Name"), raw('[TRIM(%s."F_NAME") + " " + TRIM(%s."L_NAME")]' % (src, src))),
            (("No client", "Client no."), F(src, "CLIENT_NUM")),
            (("Compagnie", "Company"), F(src, "COMPAGNY"), "wide"),
            (("Groupe de travail", "Workgroup"), F(src, "DEPART_NAM")),
            (("Lieu de travail", "Workplace"), F(src, "LOCATION")),
        ]),
        (("Description", "Description"), ["memo", F(src, "DESCRIPTIO")]),
        (("Exécution", "Execution"), [
            (("Employé assigné", "Assigned employee"),
             raw('[TRIM(%s."ASSIGN_F_N") + " " + TRIM(%s."ASSIGN_L_N")]' % (src, src))),
            # SUPLI_NAME holds the assignee's company: the supplier's name,
            # or for an employee the company of his staff row.
            (("Compagnie", "Company"),
             raw('[IIF(EMPTY(%s."ASS_LF_NUM") OR NOT EMPTY(%s."SUPPLI_NUM"), "", TRIM(%s."SUPLI_NAME"))]'
                 % (src, src, src))),
            (("Fournisseur", "Supplier"),
             raw('[IIF(EMPTY(%s."SUPPLI_NUM"), "", TRIM(%s."SUPLI_NAME"))]' % (src, src))),
            (("Assignée le", "Assigned on"), F(src, "DATE_ASSIG", "datetime")),
            (("Exécutée le", "Executed on"), F(src, "DATE_EXEC", "datetime")),
            (("Temps de travail", "Work time"), hours("TIME_DO", "TIME_DO_M")),
            (("Déplacement", "Travel time"), hours("TIME_TRAVE", "TIME_TRA_M")),
            (("Temps total", "Total time"), hours("TIME_TOTAL", "TIME_TOTMI")),
        ], staff_condition),
        (("Action(s) prise(s)", "Action(s) taken"), ["memo", F(src, "COMMENT")], staff_condition),
    ]


PREVTOUTE_GROUP = "[PREVTOUTE]"


def per_company_list(name, src, number, description, title, noun):
    """Workplaces or workgroups: one company's list, or every company's grouped by company when the
    list answers PREVTOUTE true."""
    return dict(kind="list", name=name, file=name + ".frf", source=src, title=title,
                subtitles=[(by_lang('Compagnie : [%s."COMPAGNY"]' % src, 'Company: [%s."COMPAGNY"]' % src),
                            "[NOT PREVTOUTE]")],
                noun=noun,
                group=dict(expr='[%s."COMP_NUMB"]' % src, label=lambda c: '[%s."COMPAGNY"]' % src,
                           count={k: "[COUNT] " + v for k, v in noun.items()}, **{"if": PREVTOUTE_GROUP}),
                columns=[(number, 12, ("No", "NO.")), (description, 40, ("Description", "Description")),
                         ("COMPAGNY", 40, ("Compagnie", "Company"))])


REPORTS = [
    dict(kind="list", name="ListClient", file="ListClient.frf", source="clients",
         title={"FR": "Liste des clients", "EN": "List of clients"},
         noun={"FR": "client(s)", "EN": "client(s)"},
         columns=[("L_NAME", 13, ("Nom", "Name")), ("F_NAME", 12, ("Prénom", "First name")),
                  ("NUMB", 10, ("No", "NO.")), ("COMPAGNY", 28, ("Compagnie", "Company")),
                  ("CITY", 15, ("Ville", "City")),
                  (lambda c: c.tel("clients", "PHONE_OFFI"), 17, ("Téléphone", "Telephone")),
                  ("PHONE_EXT", 8, ("Poste", "Ext."))]),
    dict(kind="card", name="FicheClient", file="FicheClient.frf", source="clients",
         title={"FR": "Fiche du client", "EN": "Client card"},
         banner=lambda c: '[TRIM(clients."F_NAME") + " " + TRIM(clients."L_NAME")]',
         sections=person_sections("clients", '[USER_TYPEC <> "C"]')),
    dict(kind="card", name="FicheClientMain", file="FicheClientMain.frf", source="clients",
         title={"FR": "Information sur le client", "EN": "Client information"},
         subtitles=[(("Fiche d'employé", "Employee card"), "[FICCLIENT]")],
         banner=lambda c: '[TRIM(clients."F_NAME") + " " + TRIM(clients."L_NAME")]',
         sections=person_sections("clients", '[USER_TYPEC <> "C"]')),
    dict(kind="list", name="ListComp", file="ListComp.frf", source="comp_cli",
         title={"FR": "Liste des compagnies clientes", "EN": "List of customer companies"},
         noun={"FR": "compagnie(s)", "EN": "company(ies)"},
         columns=[("CUST_NAME", 32, ("Compagnie", "Company")), ("NO_COMPAGN", 10, ("No", "NO.")),
                  ("CITY", 15, ("Ville", "City")), ("ADRESS", 28, ("Adresse", "Address")),
                  (lambda c: c.tel("comp_cli", "PHONE_OFF"), 17, ("Téléphone", "Telephone")),
                  ("PHONE_EXT", 8, ("Poste", "Ext."))]),
    dict(kind="card", name="FicheCompClient", file="FicheCompClient.frf", source="comp_cli",
         title={"FR": "Fiche de la compagnie cliente", "EN": "Customer company card"},
         banner=lambda c: '[comp_cli."CUST_NAME"]',
         sections=company_like_sections("comp_cli", "CUST_NAME", "NO_COMPAGN", "PHONE_OFF", "PHONE_PAG", "NOTE",
                                        extra=[(("No interne", "Internal no."), F("comp_cli", "CUST_NUM"))])),
    per_company_list("ListLocat", "location", "NO_LOC", "LOCATION",
                     {"FR": "Liste des lieux de travail", "EN": "List of workplaces"},
                     {"FR": "lieu(x) de travail", "EN": "workplace(s)"}),
    per_company_list("ListDepart", "departe", "DAPART_NUM", "DEPARTEMEN",
                     {"FR": "Liste des groupes de travail", "EN": "List of workgroups"},
                     {"FR": "groupe(s) de travail", "EN": "workgroup(s)"}),
    dict(kind="list", name="ListStatus", file="ListStatus.frf", source="statusem",
         title={"FR": "Personnel du service", "EN": "Service staff"},
         subtitles=[(("Tous les services", "All services"), "[ALLSERVICE]")],
         noun={"FR": "membre(s) du personnel", "EN": "staff member(s)"},
         group=dict(expr='[statusem."CODE_SERV"]',
                    label=lambda c: '[statusem."SERVICE_NA"]  ([TRIM(statusem."CODE_SERV")])  —  [statusem."COMPAGNY"]',
                    count={"FR": "[COUNT] personne(s)", "EN": "[COUNT] person(s)"}),
         columns=[("L_NAME", 16, ("Nom", "Name")), ("F_NAME", 16, ("Prénom", "First name")),
                  (role("statusem", "STATUS"), 16, ("Rôle", "Role")),
                  ("CLIENT_NUM", 11, ("No client", "Client no.")),
                  ("COMPAGNY", 30, ("Compagnie", "Company"))]),
    dict(kind="list", name="ListStatusAdmin", file="ListStatusAdmin.frf", source="statusem",
         title={"FR": "Administrateurs du système", "EN": "System administrators"},
         noun={"FR": "administrateur(s)", "EN": "administrator(s)"},
         columns=[("L_NAME", 18, ("Nom", "Name")), ("F_NAME", 18, ("Prénom", "First name")),
                  ("CLIENT_NUM", 12, ("No client", "Client no.")),
                  ("COMPAGNY", 34, ("Compagnie", "Company")), ("SERVICE_NA", 20, ("Rôle", "Role"))]),
    dict(kind="list", name="ListServices", file="ListServices.frf", source="services",
         title={"FR": "Liste des services", "EN": "List of services"},
         subtitles=[(("Tous les services", "All services"), "[ALLSERVICE]")],
         noun={"FR": "service(s)", "EN": "service(s)"},
         columns=[("SERVIC_NAM", 24, ("Service", "Service name")), ("CODE_SER", 8, ("Code", "Code")),
                  ("COMPAGNY", 24, ("Compagnie", "Company")), ("ADRESSE", 22, ("Adresse", "Address")),
                  ("CITY", 13, ("Ville", "City")),
                  (lambda c: c.tel("services", "PHONE_OFFI"), 18, ("Téléphone", "Telephone")),
                  (lambda c: c.yesno("services", "FACTURABLE"), 14, ("Facturable", "Billable"), None, "center")]),
    dict(kind="list", name="ListSupplier", file="ListSupplier.frf", source="supplier",
         title={"FR": "Fournisseurs de services externes", "EN": "External service suppliers"},
         noun={"FR": "fournisseur(s)", "EN": "supplier(s)"},
         columns=[("SUPPL_NAME", 30, ("Fournisseur", "Supplier")), ("ADRESS", 26, ("Adresse", "Address")),
                  ("CITY", 15, ("Ville", "City")),
                  (lambda c: c.tel("supplier", "PHONE_OFFI"), 17, ("Téléphone", "Telephone")),
                  ("PHONE_EXT", 8, ("Poste", "Ext."), None, None, ("0000000000", "0000000000")),
                  ("SUP_NUMB", 10, ("Numéro", "Number"))]),
    dict(kind="card", name="FicheSupplier", file="FicheSupplier.frf", source="supplier",
         title={"FR": "Fiche du fournisseur", "EN": "Supplier card"},
         banner=lambda c: '[supplier."SUPPL_NAME"]',
         sections=supplier_sections()),
    dict(kind="card", name="FicheSupplierDet", file="FicheSupplierDet.frf", source="supplier",
         title={"FR": "Information sur le fournisseur", "EN": "Supplier information"},
         banner=lambda c: '[supplier."SUPPL_NAME"]  ([TRIM(supplier."CITY")])',
         sections=supplier_sections()),
    dict(kind="card", name="ResolveReq2", file="ResolveReq2.frf", source="resolve",
         title={"FR": "Modèle de demande", "EN": "Model request"},
         subtitles=[(raw("[V_ENREGISTRE]"), None)],
         banner=lambda c: '[LEFT(TRIM(resolve."CODE_SERV"), 3) + resolve."NO1"]  —  [resolve."OBJET"]',
         sections=request_sections("resolve", None)),
    # The staff's work order and the requester's own print of his request.
    *[dict(kind="card", name=stem, file=stem + ".frf", source="request", sources=["request", "clients"],
         title={"FR": "Demande de service", "EN": "Service request"},
         subtitles=[(raw("[V_ENREGISTRE]"), None),
                    (by_lang("Service : [DIRSER] ([DIRCOMP])", "Service: [DIRSER] ([DIRCOMP])"), None)],
         banner=lambda c: '[LEFT(TRIM(request."CODE_SERV"), 3) + request."NO1"]  —  [request."OBJET"]',
         sections=request_sections("request", '[USER_TYPEC <> "C"]') + [
             REQUESTER_DETAILS]) for stem in ("ClientReq", "ClientReqInt")],
    # The work order printed from the staff detail: the internal form for the
    # service's staff, the external one addressed to the request's supplier.
    dict(kind="card", name="ClientEmailExPrint", file="ClientEmailExPrint.frf", source="request",
         sources=["request", "clients"],
         title={"FR": "Bon de travail", "EN": "Work order"},
         subtitles=[(raw("[V_ENREGISTRE]"), None),
                    (by_lang("Service : [DIRSER] ([DIRCOMP])", "Service: [DIRSER] ([DIRCOMP])"), None)],
         banner=lambda c: '[LEFT(TRIM(request."CODE_SERV"), 3) + request."NO1"]  —  [request."OBJET"]',
         sections=request_sections("request", None) + [
             REQUESTER_DETAILS,
             ISSUED_BY]),
    dict(kind="card", name="ClientReqEmailExBB", file="ClientReqEmailExBB.frf", source="request",
         sources=["request", "clients", "supplier"],
         title={"FR": "Bon de travail externe", "EN": "External work order"},
         subtitles=[(raw("[V_ENREGISTRE]"), None),
                    (by_lang("Service : [DIRSER] ([DIRCOMP])", "Service: [DIRSER] ([DIRCOMP])"), None)],
         banner=lambda c: '[LEFT(TRIM(request."CODE_SERV"), 3) + request."NO1"]  —  [request."OBJET"]',
         sections=[
             (("Fournisseur", "Supplier"), [
                 (("Nom", "Name"), F("supplier", "SUPPL_NAME"), "wide"),
                 (("Adresse", "Address"), F("supplier", "ADRESS"), "wide"),
                 (("Ville", "City"), F("supplier", "CITY")),
                 (("Téléphone", "Telephone"), F("supplier", "PHONE_OFFI", "tel")),
             ])] + request_sections("request", None) + [
             REQUESTER_DETAILS,
             ISSUED_BY]),
]


# The work orders of the compose window's preview: the message typed, the
# request, its requester and who sends it; the external forms open with the
# supplier. The new-request window's forms read the sender's telephone under
# USER_PHOME, the staff detail's under USER_PHONE; the window answers both.
def mail_work_order(stem, external, phone):
    issued = (("Émis par", "Issued by"), [
        (("Nom", "Name"), raw("[USER_F_NAME] [USER_L_NAME]")),
        (("Téléphone", "Telephone"), sender_phone(phone)),
    ])
    supplier = [(("Fournisseur", "Supplier"), [
        (("Nom", "Name"), F("supplier", "SUPPL_NAME"), "wide"),
        (("Adresse", "Address"), F("supplier", "ADRESS"), "wide"),
        (("Ville", "City"), F("supplier", "CITY")),
        (("Téléphone", "Telephone"), F("supplier", "PHONE_OFFI", "tel")),
    ])] if external else []
    # The supplier is sent the request, not what the service wrote about it.
    request_body = [sec for sec in request_sections("request", None)
                    if not (external and sec[0][1] == "Action(s) taken")]
    return dict(kind="card", name=stem, file=stem + ".frf", source="request",
                sources=["request", "clients"] + (["supplier"] if external else []),
                title={"FR": "Bon de travail externe", "EN": "External work order"} if external
                else {"FR": "Bon de travail", "EN": "Work order"},
                subtitles=[(by_lang("Service : [DIRSER] ([DIRCOMP])", "Service: [DIRSER] ([DIRCOMP])"), None)],
                banner=lambda c: '[LEFT(TRIM(request."CODE_SERV"), 3) + request."NO1"]  —  [request."OBJET"]',
                sections=[(("Message", "Message"), ["memo", raw("[VENTETE]")])] + supplier
                + request_body + [REQUESTER_DETAILS, issued])


MAIL_WORK_ORDERS = [
    mail_work_order("ClientReqEmail", False, "USER_PHOME"),
    mail_work_order("ClientReqEmailFournExt", True, "USER_PHOME"),
    mail_work_order("ClientEmailEx_0", False, "USER_PHONE"),
    mail_work_order("ClientEmailEx_1", False, "USER_PHONE"),
    mail_work_order("ClientEmailFourEx_0", True, "USER_PHONE"),
    mail_work_order("ClientReqEmailFourEx", True, "USER_PHONE"),
]
REPORTS += MAIL_WORK_ORDERS


# The staff request list's reports: one per selection mode, in a summary and
# a full form, over the list's rows in its order. A mode with a key groups
# its rows under that key's name.
REQUEST_STATE = {
    "FR": '[IIF(request."SEE_REQ" = 1, "Nouvelle", IIF(request."SEE_REQ" = 3, "Vue", '
          'IIF(request."SEE_REQ" = 5, "Assignée", IIF(request."SEE_REQ" = 7, "Terminée", ""))))]',
    "EN": '[IIF(request."SEE_REQ" = 1, "New", IIF(request."SEE_REQ" = 3, "Seen", '
          'IIF(request."SEE_REQ" = 5, "Assigned", IIF(request."SEE_REQ" = 7, "Finished", ""))))]',
}
REQUEST_PRIORITY = {
    "FR": '[IIF(request."PRIORITY" = 0, "Immédiate", IIF(request."PRIORITY" = 1, "Urgente", '
          'IIF(request."PRIORITY" = 3, "Rejetée", "Normale")))]',
    "EN": '[IIF(request."PRIORITY" = 0, "Immediate", IIF(request."PRIORITY" = 1, "Urgent", '
          'IIF(request."PRIORITY" = 3, "Rejected", "Normal")))]',
}
REQUEST_MODES = [
    # file stem (summary, full), title words, group (key field, label)
    (("RapReqAbr1", "RapReqAll"), ("de toutes les demandes", "of all the requests"), None),
    (("ReqClientAbr", "ReqClientAll"), ("des demandes par client", "of the requests by client"),
     ("CLIENT_NUM", '[TRIM(request."F_NAME") + " " + TRIM(request."L_NAME")]  —  [request."COMPAGNY"]')),
    (("ReqCompAbr", "ReqCompAll"), ("des demandes par compagnie", "of the requests by company"),
     ("NO_COMPAGN", '[request."COMPAGNY"]')),
    (("ReqDepAbr", "ReqDepAll"), ("des demandes par groupe de travail", "of the requests by workgroup"),
     ("DEP_AUTO", '[request."DEPART_NAM"]  —  [request."COMPAGNY"]')),
    (("ReqlocAbr", "ReqlocAll"), ("des demandes par lieu de travail", "of the requests by workplace"),
     ("LOC_AUTO", '[request."LOCAT_NUMB"]  [request."LOCATION"]')),
    (("ReqFourExtAbr", "ReqFourExtAll"), ("des demandes par fournisseur", "of the requests by supplier"),
     ("SUPPLI_NUM", '[request."SUPLI_NAME"]')),
    (("ReqEmployAbr", "ReqEmployAll"), ("des demandes par employé", "of the requests by employee"),
     ("ASS_LF_NUM", '[TRIM(request."ASSIGN_F_N") + " " + TRIM(request."ASSIGN_L_N")]')),
]


# The employee, the supplier, or both apart.
ASSIGNED_TO = ('[IIF(EMPTY(request."ASSIGN_F_N" + request."ASSIGN_L_N"), TRIM(request."SUPLI_NAME"), '
               'TRIM(TRIM(request."ASSIGN_F_N") + " " + TRIM(request."ASSIGN_L_N")) + '
               'IIF(EMPTY(request."SUPLI_NAME"), "", " / " + TRIM(request."SUPLI_NAME")))]')


def request_list(stems, words, group, full):
    kind = ("Rapport complet ", "Full report ") if full else ("Sommaire ", "Summary ")
    title = {"FR": kind[0] + words[0], "EN": kind[1] + words[1]}
    code = lambda c: '[LEFT(TRIM(request."CODE_SERV"), 3) + request."NO1"]'
    requester = lambda c: '[TRIM(request."F_NAME") + " " + TRIM(request."L_NAME")]'
    # A date is one word: its column holds it whole on one line.
    columns = [(code, 11, ("No", "NO.")), ("DATEREQ", 10, ("Date", "Date"), "yyyy-mm-dd", None, ("0000-00-00",) * 2),
               (requester, 18, ("Demandeur", "Requester"))]
    if full:
        columns += [("OBJET", 27, ("Objet", "Object")),
                    (lambda c: ASSIGNED_TO, 16, ("Assignée à", "Assigned to")),
                    (lambda c: REQUEST_PRIORITY[c.lang], 10, ("Priorité", "Priority")),
                    ("DATE_EXEC", 10, ("Terminée", "Finished"), "yyyy-mm-dd", None, ("0000-00-00",) * 2),
                    (lambda c: '[request."TIME_TOTAL"]:[request."TIME_TOTMI"|00]', 12, ("Temps", "Time"))]
    else:
        columns += [("COMPAGNY", 20, ("Compagnie", "Company")), ("OBJET", 36, ("Objet", "Object"))]
    columns.append((lambda c: REQUEST_STATE[c.lang], 10, ("État", "State")))
    d = dict(kind="list", name=stems[1 if full else 0], file=stems[1 if full else 0] + ".frf", source="request",
             title=title,
             subtitles=[(by_lang("Service : [DIRSER] ([DIRCOMP])", "Service: [DIRSER] ([DIRCOMP])"), None),
                        (by_lang("Du [VDEBUT] au [VFIN]", "From [VDEBUT] to [VFIN]"), None)],
             noun={"FR": "demande(s)", "EN": "request(s)"}, columns=columns)
    if group:
        d["group"] = dict(expr='[request."%s"]' % group[0], label=lambda c, g=group[1]: g,
                          count={"FR": "[COUNT] demande(s)", "EN": "[COUNT] request(s)"})
    return d


REPORTS += [request_list(stems, words, group, full) for stems, words, group in REQUEST_MODES
            for full in (False, True)]


# --------------------------------------------------------------------------- work-order e-mails
#
# "Demande int.htm" (to the requester) and "Demande ext.htm" (to the external
# supplier): HTML pages whose placeholder words the program replaces with the
# request's values in one pass over the page, the k-th occurrence of a word
# taking its k-th value (src/mail/WorkOrder.cpp). A fixed text that held a
# placeholder word, in any case and even inside a longer word ("City" holds
# "city"), would take a value: scan_words() reads each page as the program
# does and the generator stops unless it finds exactly the placeholders laid
# out. Fixed texts are ASCII: other characters go as numeric references.

PLACEHOLDERS = [
    "FName", "LName", "Comp.", "adress", "city", "state", "country", "J7T 3W5", "CodeD", "phone1", "Extention",
    "Telec", "PhoneServ", "lieu1", "Locnumb", "NumbReq", "DateServ", "DateFinServ", "Service1", "CompServ.",
    "adressServ", "CityServ", "StateServ", "CountryServ", "Email", "CodeF", "ExtServ", "Objet1", "Normal",
    "AsynServ", "TimeH", "TimeD", "DateT", "MinD", "MMin", "TTot", "MinT", "Textefin", "Descr1", "Action1",
    "Entete", "Endos", "../../1/banniere2.jpg"]
BANNER = '<img border="0" src="../../1/banniere2.jpg" width="%d" height="60"></td>'


def scan_words(page):
    """The placeholder words of the page in the order the builder meets them."""
    words = sorted(PLACEHOLDERS, key=len, reverse=True)
    low, found, i = page.lower(), [], 0
    while i < len(page):
        for w in words:
            if low.startswith(w.lower(), i):
                found.append(w)
                i += len(w)
                break
        else:
            i += 1
    return found


def ascii_html(text):
    return escape(text).encode("ascii", "xmlcharrefreplace").decode("ascii")


class Page:
    """A page made of fixed texts and placeholder words, in order."""

    def __init__(self):
        self.parts, self.words = [], []

    def fixed(self, html):
        self.parts.append(html.encode("ascii", "xmlcharrefreplace").decode("ascii"))

    def label(self, text):
        self.fixed(ascii_html(text))

    def word(self, w):
        assert w in PLACEHOLDERS or w.startswith("<img"), w
        self.parts.append(w)
        self.words.append("../../1/banniere2.jpg" if w.startswith("<img") else w)

    def html(self):
        page = "".join(self.parts)
        if scan_words(page) != self.words:
            raise SystemExit("a fixed text of the work-order page holds a placeholder word:\n%s\n%s" %
                             (scan_words(page), self.words))
        return page


WO = {
    "title": ("Demande de service", "Service request"),
    "int": ("Bon de travail", "Work order"),
    "ext": ("Bon de travail externe", "External work order"),
    "message": ("Message", "Message"),
    "requester": ("Demandeur", "Requester"),
    "sender": ("Exp\u00e9diteur", "Sender"),
    "service": ("Service responsable", "Service in charge"),
    "supplier": ("Fournisseur", "Supplier"),
    "name": ("Nom", "Name"),
    "company": ("Compagnie", "Company"),
    "street": ("Rue", "Street"),
    "town": ("Ville", "Town"),
    "province": ("Province", "Province"),
    "nation": ("Pays", "Nation"),
    "postal": ("Code postal", "Postal code"),
    "phone": ("T\u00e9l\u00e9phone", "Telephone"),
    "ext_short": ("poste", "ext."),
    "fax": ("T\u00e9l\u00e9copieur", "Fax"),
    "mail": ("Courriel", "E-mail"),
    "request": ("Demande", "Request"),
    "number": ("Num\u00e9ro", "Number"),
    "object": ("Objet", "Subject"),
    "where": ("Lieu", "Location"),
    "priority": ("Priorit\u00e9", "Priority"),
    "entered": ("Date de la demande", "Request date"),
    "dated": ("Date", "Date"),
    "assigned": ("Assign\u00e9e \u00e0", "Assigned to"),
    "assigned_on": ("Assign\u00e9e le", "Assigned on"),
    "finished": ("Termin\u00e9e le", "Finished on"),
    "description": ("Description", "Description"),
    "action": ("Action prise", "Action taken"),
    "times": ("Temps", "Time spent"),
    "work": ("Travail", "Work"),
    "travel": ("D\u00e9placement", "Travel"),
    "total": ("Total", "Total"),
    "hours": ("h", "h"),
    "minutes": ("min", "min"),
}

CELL = '<td style="padding:2px 6px;vertical-align:top;%s">'
HEAD = ('<tr><td colspan="2" style="background:#1f4e79;color:#ffffff;font-weight:bold;padding:3px 6px">'
        '%s</td></tr>\r\n')


def work_order_page(lang, paper, kind):
    t = lambda key: WO[key][0 if lang == "FR" else 1]
    p = Page()
    width = 645 if kind == "ext" else 642
    p.fixed('<html>\r\n<head>\r\n<title>')
    p.label(t("title"))
    p.fixed('</title>\r\n<style type="text/css">@page { size: %s; margin: 15mm }</style>\r\n</head>\r\n'
            '<body style="font-family:Arial,Helvetica,sans-serif;font-size:10pt;color:#000000">\r\n'
            '<div><div>\r\n<table border="0" cellspacing="0" cellpadding="0" width="%d"><tr><td>'
            % ("letter" if paper == "Letter" else "A4", width))
    p.word(BANNER % width)
    p.fixed('</tr></table>\r\n<h2 style="color:#1f4e79;font-size:14pt">')
    p.label(t(kind))
    p.fixed('</h2>\r\n<p><b>')
    p.label(t("message"))
    p.fixed('</b></p>\r\n')
    p.word("Entete")
    p.fixed('\r\n<table border="0" cellspacing="0" width="%d">\r\n' % width)

    def row(label, *items):
        p.fixed('<tr>' + CELL % "width:30%;font-weight:bold")
        p.label(label)
        p.fixed('</td>' + CELL % "")
        for item in items:
            if item in PLACEHOLDERS:
                p.word(item)
            else:
                p.label(item)
        p.fixed('</td></tr>\r\n')

    # The party block comes before the service block: its words are inside
    # the service block's ("city" in "CityServ").
    p.fixed(HEAD % ascii_html(t("requester" if kind == "int" else "sender")))
    row(t("name"), "FName", " ", "LName")
    row(t("company"), "Comp.")
    row(t("street"), "adress")
    row(t("town"), "city")
    row(t("province"), "state")
    row(t("nation"), "country")
    row(t("postal"), "J7T 3W5" if kind == "int" else "CodeD")
    row(t("phone"), "phone1", "  " + t("ext_short") + " ", "Extention")
    p.fixed(HEAD % ascii_html(t("service" if kind == "int" else "supplier")))
    row(t("name"), "Service1")
    if kind == "int":
        row(t("company"), "CompServ.")
    row(t("street"), "adressServ")
    row(t("town"), "CityServ")
    row(t("province"), "StateServ")
    row(t("nation"), "CountryServ")
    row(t("postal"), "J7T 3W5" if kind == "int" else "CodeF")
    row(t("phone"), "PhoneServ", "  " + t("ext_short") + " ", "ExtServ")
    if kind == "ext":
        row(t("fax"), "Telec")
        row(t("mail"), "Email")
    p.fixed(HEAD % ascii_html(t("request")))
    row(t("number"), "NumbReq")
    row(t("dated"), "DateServ")
    row(t("object"), "Objet1")
    row(t("where"), "lieu1", " (", "Locnumb", ")")
    row(t("priority"), "Normal")
    if kind == "int":
        row(t("assigned"), "AsynServ")
    row(t("assigned_on"), "DateServ")
    row(t("finished"), "DateFinServ")
    row(t("entered"), "DateT")
    p.fixed('</table>\r\n<p><b>')
    p.label(t("description"))
    p.fixed('</b></p>\r\n')
    p.word("Descr1")
    p.fixed('\r\n<p><b>')
    p.label(t("action"))
    p.fixed('</b></p>\r\n')
    p.word("Action1")
    p.fixed('\r\n<table border="0" cellspacing="0" width="%d">\r\n' % width)
    p.fixed(HEAD % ascii_html(t("times")))
    h, m = " " + t("hours") + " ", " " + t("minutes")
    row(t("work"), "TimeH", h, "MMin", m)
    row(t("travel"), "TimeD", h, "MinD", m)
    row(t("total"), "TTot", h, "MinT", m)
    p.fixed('</table>\r\n')
    p.word("Endos")
    p.fixed('\r\n')
    p.word("Textefin")
    p.fixed('\r\n</body>\r\n</html>\r\n')
    return p.html()


EMPTY_PAGE = "<!DOCTYPE html>\r\n<html><head><meta charset=\"us-ascii\"><title></title></head><body></body></html>\r\n"
WORK_ORDER_PAGES = [("int", "Demande int.htm"), ("ext", "Demande ext.htm")]


def generate(root):
    written = []
    for lang in ("FR", "EN"):
        for paper in ("Letter", "A4"):
            c = Ctx(lang, paper)
            folder = os.path.join(root, lang, paper)
            os.makedirs(folder, exist_ok=True)
            for d in REPORTS:
                xml = list_report(c, d) if d["kind"] == "list" else card_report(c, d)
                path = os.path.join(folder, d["file"])
                with open(path, "w", encoding="utf-8", newline="\n") as f:
                    f.write(xml)
                written.append(path)
            # The mail log shows it when no mail is listed.
            path = os.path.join(folder, "EmptyPage.HTML")
            with open(path, "w", encoding="ascii", newline="") as f:
                f.write(EMPTY_PAGE)
            written.append(path)
            for kind, name in WORK_ORDER_PAGES:
                path = os.path.join(folder, name)
                with open(path, "w", encoding="ascii", newline="") as f:
                    f.write(work_order_page(lang, paper, kind))
                written.append(path)
    return written


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for p in generate(out):
        print(p)
