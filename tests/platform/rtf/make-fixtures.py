#!/usr/bin/env python3
"""Writes the flat ODF documents of the RTF fixtures and lets LibreOffice Writer save them as RTF.

The RTF files are committed: the tests read what a real word processor writes. Run again after a
change here: ./make-fixtures.py (needs soffice)."""
import base64
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# The logo: an orange field with a dark blue bar, easy to find on a rendered page.
def logo_pixel(x, y):
    return (0x20, 0x30, 0x90) if 40 <= y < 52 else (0xFF, 0x80, 0x00)


LOGO = base64.b64encode(png(96, 48, logo_pixel)).decode()

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls><style:font-face style:name="Arial" svg:font-family="Arial"/></office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm"/>
   <style:text-properties style:font-name="Arial" fo:font-size="11pt"/>
  </style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-left="2.286cm"
    fo:margin-right="1.27cm" fo:margin-top="1.27cm" fo:margin-bottom="1.27cm"/>
  </style:page-layout>
  <style:style style:name="H" style:family="paragraph">
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold" fo:color="#1f497d"/>
  </style:style>
  <style:style style:name="Sp" style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0.2cm" fo:margin-bottom="0.35cm"/>
  </style:style>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="Wide" style:family="table">
   <style:table-properties style:width="16.4cm" table:align="left"/>
  </style:style>
  <style:style style:name="Inner" style:family="table">
   <style:table-properties style:width="6cm" table:align="left"/>
  </style:style>
  <style:style style:name="C4" style:family="table-column"><style:table-column-properties style:column-width="4cm"/></style:style>
  <style:style style:name="C5" style:family="table-column"><style:table-column-properties style:column-width="5cm"/></style:style>
  <style:style style:name="C74" style:family="table-column"><style:table-column-properties style:column-width="7.4cm"/></style:style>
  <style:style style:name="C3" style:family="table-column"><style:table-column-properties style:column-width="3cm"/></style:style>
  <style:style style:name="C124" style:family="table-column"><style:table-column-properties style:column-width="12.4cm"/></style:style>
  <style:style style:name="Cell" style:family="table-cell">
   <style:table-cell-properties fo:border="1pt solid #000000" fo:padding="0.1cm"/>
  </style:style>
  <style:style style:name="Shaded" style:family="table-cell">
   <style:table-cell-properties fo:background-color="#d9d9d9" fo:border="1pt solid #000000" fo:padding="0.1cm"/>
  </style:style>
  <style:style style:name="fr1" style:family="graphic">
   <style:graphic-properties style:vertical-pos="top" style:vertical-rel="baseline"/>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">%(header)s</style:master-page>
 </office:master-styles>
 <office:body><office:text>
"""
TAIL = """ </office:text></office:body>
</office:document>
"""


def cell(text, style="Cell", extra=""):
    paragraphs = "".join("<text:p>%s</text:p>" % t for t in text.split("\n"))
    return '<table:table-cell table:style-name="%s" office:value-type="string"%s>%s</table:table-cell>' % (
        style, extra, paragraphs)


def row(*cells):
    return "<table:table-row>%s</table:table-row>" % "".join(cells)


COVERED = "<table:covered-table-cell/>"


def logo_frame(anchor, name):
    return ('<draw:frame draw:style-name="fr1" draw:name="%s" text:anchor-type="%s" svg:width="4cm" '
            'svg:height="2cm" draw:z-index="0"><draw:image><office:binary-data>%s</office:binary-data>'
            '</draw:image></draw:frame>' % (name, anchor, LOGO))


def report():
    """A report template as a school makes it: a page header, a logo, a heading and a table with shading,
    merged cells, placeholders and a nested table."""
    inner = ('<table:table table:name="Innen" table:style-name="Inner">'
             '<table:table-column table:style-name="C3" table:number-columns-repeated="2"/>'
             + row(cell("Punkte"), cell("Bewertung")) + row(cell("$punkte"), cell("$bewertung"))
             + "</table:table>")
    body = ('<text:p>%s</text:p>\n' % logo_frame("as-char", "Logo")
            + '<text:p text:style-name="H">Bericht zum $testname</text:p>\n'
            + '<table:table table:name="Daten" table:style-name="Wide">'
            + '<table:table-column table:style-name="C4"/><table:table-column table:style-name="C5"/>'
            + '<table:table-column table:style-name="C74"/>'
            + row(cell("Name:", "Shaded"), cell("$vorname", extra=' table:number-columns-spanned="2"'), COVERED)
            + row(cell("Stammdaten", "Shaded", ' table:number-rows-spanned="2"'), cell("$stammdaten"),
                  cell("Testdatum: $testdate"))
            + row(COVERED, cell("Alter"), cell("$altermonate Monate"))
            + row(cell("Ergebnis", "Shaded"), cell("Teil 1\nTeil 2"),
                  '<table:table-cell table:style-name="Cell" office:value-type="string">%s</table:table-cell>' % inner)
            + "</table:table>\n"
            + "<text:p>Ende des Berichts</text:p>\n")
    header = "<style:header><text:p>Kopfzeile der Schule</text:p></style:header>"
    return HEAD % {"header": header} + body + TAIL


def long_table():
    """A table over several pages: a heading row and 90 rows of two lines each in the second column."""
    rows = [row(cell("Nr.", "Shaded"), cell("Eintrag", "Shaded"))]
    for i in range(1, 91):
        rows.append(row(cell(str(i)), cell("Zeile %d\nzweite Zeile" % i)))
    body = ('<text:p text:style-name="H">Lange Tabelle</text:p>\n'
            + '<table:table table:name="Lang" table:style-name="Wide">'
            + '<table:table-column table:style-name="C4"/><table:table-column table:style-name="C124"/>'
            + "".join(rows) + "</table:table>\n<text:p>Nach der Tabelle</text:p>\n")
    return HEAD % {"header": ""} + body + TAIL


def floating():
    """A logo anchored to its paragraph, as Writer anchors an inserted picture."""
    body = ("<text:p>%sText neben dem Logo</text:p>\n" % logo_frame("paragraph", "Logo")
            + "<text:p>Zweiter Absatz</text:p>\n")
    return HEAD % {"header": ""} + body + TAIL


def spacing():
    """Space before and after paragraphs, in table cells too, and an empty paragraph after a table."""
    sp = lambda text: '<text:p text:style-name="Sp">%s</text:p>' % text
    spaced = ('<table:table-cell table:style-name="Cell" office:value-type="string">%s%s</table:table-cell>'
              % (sp("Zeile eins"), sp("Zeile zwei")))
    body = (sp("Vor der Tabelle") + "\n"
            + '<table:table table:name="Abstand" table:style-name="Wide">'
            + '<table:table-column table:style-name="C4"/><table:table-column table:style-name="C124"/>'
            + row(cell("Name:"), spaced) + row(cell("Alter:"), cell("$altermonate"))
            + "</table:table>\n" + sp("Nach der Tabelle") + "\n"
            + '<table:table table:name="Zweite" table:style-name="Wide">'
            + '<table:table-column table:style-name="C4"/><table:table-column table:style-name="C124"/>'
            + row(cell("Vorname:"), cell("$vorname")) + "</table:table>\n"
            + "<text:p/>\n<text:p>Nach der Leerzeile</text:p>\n")
    return HEAD % {"header": ""} + body + TAIL


def tall_row():
    """A table row taller than a page: a cell of 80 lines between two short rows, the first 40 paragraphs of
    their own, the others lines of one paragraph."""
    lines = "\n".join("Zeile %d der langen Zelle" % i for i in range(1, 41)) + "\n" + "<text:line-break/>".join(
        "Zeile %d der langen Zelle" % i for i in range(41, 81))
    body = ('<text:p text:style-name="H">Hohe Zeile</text:p>\n'
            + '<table:table table:name="Hoch" table:style-name="Wide">'
            + '<table:table-column table:style-name="C4"/><table:table-column table:style-name="C124"/>'
            + row(cell("Nr.", "Shaded"), cell("Eintrag", "Shaded")) + row(cell("1"), cell(lines))
            + row(cell("2"), cell("Nach der hohen Zeile")) + "</table:table>\n<text:p>Ende</text:p>\n")
    return HEAD % {"header": ""} + body + TAIL


def long_report():
    """The report of the benchmark: a logo, a heading, placeholders and a table of 100 rows."""
    rows = [row(cell("Teil", "Shaded"), cell("Aufgaben", "Shaded"))]
    for i in range(1, 101):
        rows.append(row(cell("%d. Testteil" % i), cell("Aufgaben zum Wortschatz\n%d von 10" % (i % 11))))
    body = ('<text:p>%s</text:p>\n' % logo_frame("as-char", "Logo")
            + '<text:p text:style-name="H">Bericht zum $testname</text:p>\n'
            + "<text:p>$vorname, $altermonate Monate, getestet am $testdate</text:p>\n"
            + '<table:table table:name="Teile" table:style-name="Wide">'
            + '<table:table-column table:style-name="C4"/><table:table-column table:style-name="C124"/>'
            + "".join(rows) + "</table:table>\n<text:p>$ergebnis</text:p>\n")
    return HEAD % {"header": ""} + body + TAIL


# A template from a web editor: its tables have relative widths, its paragraphs no \deftab. The page has the
# report's margins.
RELATIVE = """<html><head><meta charset="utf-8"><style>@page { size: 21cm 29.7cm; margin-left: 2.286cm;
 margin-right: 1.27cm; margin-top: 1.27cm; margin-bottom: 1.27cm }</style></head><body>
<h2>Bericht zum $testname</h2>
<p>Testdatum: $testdate</p>
<table width="100%" border="1">
<tr><th>Vorname</th><th>Alter in Monaten</th></tr>
<tr><td>$vorname</td><td>$altermonate</td></tr>
</table>
<p>1.&#9;Ja&#9;7&#9;gut</p>
<table width="100%" border="1">
<tr><td>Teil</td><td>Punkte</td><td>Bewertung</td></tr>
<tr><td>Wortschatz</td><td>7 von 10</td><td>gut</td></tr>
</table>
<p>Ende des Berichts</p>
</body></html>
"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        sources = [("relative", ".html", RELATIVE)]
        sources += [(name, ".fodt", text) for name, text in (
            ("report", report()), ("longtable", long_table()), ("floating", floating()), ("spacing", spacing()),
            ("tallrow", tall_row()), ("longreport", long_report()))]
        for name, suffix, text in sources:
            source = os.path.join(tmp, name + suffix)
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                            "--convert-to", "rtf:Rich Text Format", "--outdir", HERE, source], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
