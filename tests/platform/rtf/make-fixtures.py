#!/usr/bin/env python3
"""Writes the RTF fixtures with the tools that school offices write report templates with: flat ODF
documents and HTML that LibreOffice Writer saves as RTF, .docx files made with python-docx (Debian's
python3-docx) that LibreOffice opens and saves as RTF as Word's users do, an AbiWord document that AbiWord
saves as RTF, and Markdown that pandoc writes as RTF.

The RTF files are committed: the tests read what real word processors write. Run again after a change
here: ./make-fixtures.py [name...] (needs soffice, python3-docx, abiword and pandoc; with names, only
those fixtures are written)."""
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


# A long table from a web editor: a border around every cell, which LibreOffice writes as the cells' borders.
HTML_TABLE = """<html><head><meta charset="utf-8"><style>@page { size: 21cm 29.7cm; margin-left: 2.286cm;
 margin-right: 1.27cm; margin-top: 1.27cm; margin-bottom: 1.27cm }</style></head><body>
<p>Lange Tabelle f\u00fcr $vorname</p>
<table width="100%%" border="1" cellspacing="0" cellpadding="4">
%(rows)s
</table>
<p>Ende des Berichts</p>
</body></html>
"""


def html_table():
    return HTML_TABLE % {"rows": "\n".join("<tr><td>%d</td><td>Eintrag %d</td></tr>" % (i, i) for i in range(1, 101))}


# Templates as Word writes them: python-docx makes the .docx (A4, the report's margins, Arial 11 pt), LibreOffice
# saves it as RTF.
WORDS = ("Das Kind benennt Bilder, versteht Auftr\u00e4ge und spricht S\u00e4tze nach; die Aufgaben "
         "werden vorgelesen und mit der Maus beantwortet.")


def word_document():
    import docx
    from docx.shared import Cm, Pt
    document = docx.Document()
    section = document.sections[0]
    section.page_width, section.page_height = Cm(21), Cm(29.7)
    section.left_margin, section.right_margin = Cm(2.286), Cm(1.27)
    section.top_margin, section.bottom_margin = Cm(1.27), Cm(1.27)
    # The spacing of python-docx's template is Word's: 1.15 lines and 10 pt after paragraphs by default, none
    # in tables of the style "Table Grid".
    normal = document.styles["Normal"]
    normal.font.name = "Arial"
    normal.font.size = Pt(11)
    return document


def text(sentences):
    return " ".join([WORDS] * sentences)


def line_spacing(path):
    """Single, 1.15 (Word's default), 1.5 lines, double, exactly 20 pt, at least 20 pt and at least 6 pt,
    then paragraphs of one line in Word's default spacing running onto a second page."""
    from docx.enum.text import WD_LINE_SPACING
    from docx.shared import Pt
    document = word_document()
    document.add_paragraph("Bericht f\u00fcr $vorname")
    for spacing, rule in ((1.0, None), (1.5, None), (2.0, None), (Pt(20), WD_LINE_SPACING.EXACTLY),
                          (Pt(20), WD_LINE_SPACING.AT_LEAST), (Pt(6), WD_LINE_SPACING.AT_LEAST)):
        paragraph = document.add_paragraph(text(2))
        paragraph.paragraph_format.line_spacing = spacing
        if rule is not None:
            paragraph.paragraph_format.line_spacing_rule = rule
    for i in range(1, 31):
        document.add_paragraph("%d. Absatz in Words Zeilenabstand" % i)
    document.save(path)


def spaced_pages(path):
    """Six pages of lines spaced wider than the font's line: paragraphs of two lines in double spacing, 1.5
    lines, exactly 20 pt and at least 20 pt, one kind after the other, with 6 pt after each. Pages end in each
    kind, after a line whose spacing runs past the page's end, inside a paragraph and between two. The counts
    keep every page's end a few points away from fitting one line more or less."""
    from docx.enum.text import WD_LINE_SPACING
    from docx.shared import Pt
    document = word_document()
    document.add_paragraph("Bericht f\u00fcr $vorname")
    kinds = (("Doppelter Zeilenabstand", 2.0, None, 22), ("Anderthalbfacher Zeilenabstand", 1.5, None, 21),
             ("Genau 20 pt", Pt(20), WD_LINE_SPACING.EXACTLY, 20),
             ("Mindestens 20 pt", Pt(20), WD_LINE_SPACING.AT_LEAST, 20))
    for title, spacing, rule, count in kinds:
        document.add_paragraph(title)
        for i in range(1, count + 1):
            paragraph = document.add_paragraph("%d. %s" % (i, text(1)))
            paragraph.paragraph_format.line_spacing = spacing
            if rule is not None:
                paragraph.paragraph_format.line_spacing_rule = rule
            # A page may end after any line: no paragraph moves whole for its first or last line.
            paragraph.paragraph_format.widow_control = False
            # With Word's 10 pt, lines of 20 pt would end pages within a tenth of a point of a line.
            paragraph.paragraph_format.space_after = Pt(6)
    document.save(path)


def grid_table(document, rows, widths):
    """A table with a border around every cell (Word's style "Table Grid") and columns of the widths given."""
    table = document.add_table(rows=rows, cols=len(widths))
    table.style = "Table Grid"
    # Word and LibreOffice read the widths of the table's grid; python-docx's cell widths alone do not count.
    table.autofit = False
    for column, width in zip(table.columns, widths):
        column.width = width
        for cell in column.cells:
            cell.width = width
    return table


def cell_paragraphs(cell, lines, before, after):
    cell.paragraphs[0].text = lines[0]
    for line in lines[1:]:
        cell.add_paragraph(line)
    for paragraph in cell.paragraphs:
        paragraph.paragraph_format.space_before = before
        paragraph.paragraph_format.space_after = after


def auto_spacing(path):
    """A table whose cells hold paragraphs with 6 pt before and after them, as Word's templates have:
    LibreOffice writes \\htmautsp into the RTF of every .docx, and the spacing between two paragraphs
    is then the larger of the two, not their sum."""
    from docx.shared import Cm, Pt
    document = word_document()
    document.add_paragraph("Stammdaten von $vorname")
    table = grid_table(document, 2, (Cm(5), Cm(12.4)))
    labels = ["Name:", "Vorname:", "Geburtstag:", "Geschlecht:", "Schule:", "Kindergarten:", "Geburtsland:"]
    values = ["Berg", "Anna", "15.03.2008", "weiblich", "Grundschule am See", "Regenbogen", "Deutschland"]
    cell_paragraphs(table.cell(0, 0), labels, Pt(6), Pt(6))
    cell_paragraphs(table.cell(0, 1), values, Pt(6), Pt(6))
    cell_paragraphs(table.cell(1, 0), ["Testdatum:"], Pt(6), Pt(6))
    cell_paragraphs(table.cell(1, 1), ["$testdate"], Pt(6), Pt(6))
    for line in ("Erster Absatz nach der Tabelle", "Zweiter Absatz", "Dritter Absatz"):
        paragraph = document.add_paragraph(line)
        paragraph.paragraph_format.space_before = Pt(12)
        paragraph.paragraph_format.space_after = Pt(6)
    document.save(path)


def tab_stops(path):
    """Tabs in paragraphs indented 2 cm, after a custom stop at 5 cm and after a hanging indent, and a tab at
    the end of a narrow cell's line."""
    from docx.shared import Cm, Pt
    document = word_document()
    document.add_paragraph("Ergebnis\tTeil\tPunkte")
    for line in ("1. Wortschatz\tJa\t7 von 10\tgut", "2. Verstehen\tNein\t-\t-"):
        document.add_paragraph(line).paragraph_format.left_indent = Cm(2)
    paragraph = document.add_paragraph("Teil\tJa\t7 von 10\tgut")
    paragraph.paragraph_format.left_indent = Cm(2)
    paragraph.paragraph_format.tab_stops.add_tab_stop(Cm(5))
    paragraph = document.add_paragraph("3.\tSatzbau\tJa\tgut")
    paragraph.paragraph_format.left_indent = Cm(1)
    paragraph.paragraph_format.first_line_indent = Cm(-1)
    table = grid_table(document, 2, (Cm(2.6), Cm(14.8)))
    table.cell(0, 0).text = "Punkte:\t7"
    table.cell(0, 1).text = "Wortschatz\tJa"
    table.cell(1, 0).text = "Punkt\t7"
    table.cell(1, 1).text = "Verstehen\tNein"
    document.add_paragraph("Ende\tdes Berichts")
    document.save(path)


def narrow_cells(path):
    """Course codes in cells just wide enough for them: 30.3 pt of text width for a code 30 pt wide."""
    from docx.shared import Pt, Twips
    document = word_document()
    document.styles["Normal"].font.size = Pt(10)
    table = grid_table(document, 3, (Twips(822), Twips(822), Twips(4000)))
    for r, (a, b, c) in enumerate((("K10S2", "K20S4", "Sprachkurs"), ("K12S0", "K10S9", "Vorschule"),
                                   ("K10S2", "K99S9", "$vorname"))):
        for c_, value in enumerate((a, b, c)):
            table.cell(r, c_).text = value
    document.add_paragraph("Ende")
    document.save(path)


def tall_cell(path):
    """A row taller than a page: a cell of 75 paragraphs with 0.5 cm after each, between two short rows."""
    from docx.shared import Cm
    document = word_document()
    document.add_paragraph("Hohe Zeile")
    table = grid_table(document, 3, (Cm(4), Cm(13.4)))
    table.cell(0, 0).text, table.cell(0, 1).text = "Nr.", "Eintrag"
    table.cell(1, 0).text = "1"
    cell_paragraphs(table.cell(1, 1), ["Zeile %d der langen Zelle" % i for i in range(1, 76)], Cm(0), Cm(0.5))
    table.cell(2, 0).text, table.cell(2, 1).text = "2", "Nach der hohen Zeile"
    document.add_paragraph("Ende")
    document.save(path)


def word_table(path, rows=70):
    """A long table in Word's "Table Grid" (its borders are the cells' borders) after a heading with Word's 10 pt
    after it: 70 rows over two pages, or 100 over three."""
    from docx.shared import Cm
    document = word_document()
    document.add_paragraph("Lange Tabelle")
    table = grid_table(document, rows, (Cm(4), Cm(13.4)))
    for row in range(rows):
        table.cell(row, 0).text = str(row + 1)
        table.cell(row, 1).text = "Eintrag %d" % (row + 1)
    document.add_paragraph("Nach der Tabelle")
    document.save(path)


def heading_pages(path):
    """A report that opens with Word's "Heading 1" (24 pt before it) and runs over three pages of paragraphs
    in Word's default spacing: every continued page begins at the top margin."""
    document = word_document()
    document.add_heading("Bericht f\u00fcr $vorname", level=1)
    for i in range(1, 31):
        document.add_paragraph("%d. %s" % (i, text(2)))
    document.save(path)


def keep_next(path):
    """Word's headings ("Heading 2", which keep with the next paragraph) between paragraphs of several lines;
    the lengths leave room for the ninth heading at the end of the first page, not for the line after it."""
    document = word_document()
    document.add_heading("Beobachtungen", level=1)
    for i in range(1, 13):
        document.add_heading("%d. Testteil" % i, level=2)
        document.add_paragraph(text(1 if i == 8 else 3 if i % 3 else 2))
    document.save(path)


def centred_rows(path):
    """A long table of vertically centred cells whose paragraphs have 0.5 cm after them, as a school's result
    table has; the page's last row ends a little above the page's end."""
    from docx.enum.table import WD_ALIGN_VERTICAL
    from docx.shared import Cm
    document = word_document()
    document.add_paragraph("Ergebnisse")
    table = grid_table(document, 60, (Cm(6), Cm(11.4)))
    for row in range(60):
        cells = table.rows[row].cells
        cell_paragraphs(cells[0], ["%d. Testteil" % (row + 1)], Cm(0), Cm(0.5))
        cell_paragraphs(cells[1], ["%d von 10" % (row % 11)], Cm(0), Cm(0.5))
        for c in cells:
            c.vertical_alignment = WD_ALIGN_VERTICAL.CENTER
    document.add_paragraph("Ende")
    document.save(path)


def list_spacing(path):
    """Word's "List Number" and "List Bullet": no space between the items of one list (contextual spacing), Word's
    10 pt after the list; two pages."""
    document = word_document()
    document.add_paragraph("Testteile")
    for block in range(1, 7):
        document.add_paragraph("Abschnitt %d: %s" % (block, text(1)))
        style = "List Number" if block % 2 else "List Bullet"
        for i in range(1, 9):
            document.add_paragraph("Teil %d.%d Wortschatz und Verstehen" % (block, i), style=style)
    document.save(path)


def leaders(path):
    """Tab stops with leaders, as tables of contents and score lines have them: dots, hyphens, a line and a
    heavy line, each to a right stop at 15 cm."""
    from docx.enum.text import WD_TAB_ALIGNMENT, WD_TAB_LEADER
    from docx.shared import Cm
    document = word_document()
    document.add_paragraph("Ergebnis von $vorname")
    for leader, line in ((WD_TAB_LEADER.DOTS, "Wortschatz\t7 von 10"), (WD_TAB_LEADER.DASHES, "Verstehen\t5 von 8"),
                         (WD_TAB_LEADER.LINES, "Satzbau\t3 von 6"), (WD_TAB_LEADER.HEAVY, "Merken\t2 von 4"),
                         (WD_TAB_LEADER.SPACES, "Ohne F\u00fchrungszeichen\t1 von 2")):
        paragraph = document.add_paragraph(line)
        paragraph.paragraph_format.tab_stops.add_tab_stop(Cm(15), WD_TAB_ALIGNMENT.RIGHT, leader)
    document.add_paragraph("Unterschrift:\t", style=None).paragraph_format.tab_stops.add_tab_stop(
        Cm(10), WD_TAB_ALIGNMENT.LEFT, WD_TAB_LEADER.LINES)
    document.save(path)


# A document as AbiWord writes it: A4, the report's margins, Liberation Sans 11 pt with the space after paragraphs
# given.
ABIWORD = """<?xml version="1.0" encoding="UTF-8"?>
<abiword template="false" xmlns:fo="http://www.w3.org/1999/XSL/Format" xmlns:svg="http://www.w3.org/2000/svg"
 xmlns:dc="http://purl.org/dc/elements/1.1/" fileformat="1.1" version="3.0.5">
<styles>
<s type="P" name="Normal" followedby="Current Settings" props="font-family:Liberation Sans; font-size:11pt;
 margin-top:0pt; margin-bottom:%(after)s; line-height:1.0; text-align:left; color:000000"/>
</styles>
<pagesize pagetype="A4" orientation="portrait" width="210.000000" height="297.000000" units="mm"
 page-scale="1.000000"/>
<section props="page-margin-left:0.9in; page-margin-right:0.5in; page-margin-top:0.5in;
 page-margin-bottom:0.5in; page-margin-header:0in; page-margin-footer:0in">
%(body)s
</section>
</abiword>
"""


def abiword_table():
    """A long table: 70 rows with a border around every cell."""
    cells = []
    for row in range(70):
        for column, value in enumerate((str(row + 1), "Eintrag %d" % (row + 1))):
            cells.append('<cell props="left-attach:%d; right-attach:%d; top-attach:%d; bot-attach:%d">'
                         '<p style="Normal">%s</p></cell>' % (column, column + 1, row, row + 1, value))
    body = ('<p style="Normal" props="font-size:16pt; font-weight:bold">Lange Tabelle</p>\n'
            '<table props="table-column-props:4cm/13.4cm/; table-line-thickness:1pt; left-style:1; right-style:1;\n'
            ' top-style:1; bot-style:1">\n%s\n</table>\n<p style="Normal">Nach der Tabelle</p>' % "\n".join(cells))
    return ABIWORD % {"after": "0pt", "body": body}


def abiword_spaced():
    """A template that opens with 60 pt before its heading (\\sb1200) and runs over pages."""
    body = ['<p style="Normal" props="font-size:16pt; font-weight:bold; margin-top:60pt">Bericht zum Sprachtest</p>']
    body += ['<p style="Normal">%d. %s</p>' % (i, text(2)) for i in range(1, 41)]
    return ABIWORD % {"after": "6pt", "body": "\n".join(body)}


# Numbered lists as AbiWord writes them (from a web page it opened): the numbers stand in its list table only,
# each paragraph's \listtext is empty. AbiWord keeps its own page (A4, margins of an inch).
ABIWORD_LIST = """<html><head><meta charset="utf-8"></head><body>
<p>Testteile von $vorname</p>
%(lists)s
<p>Ende des Berichts</p>
</body></html>
"""


def abiword_list():
    lists = []
    for block in range(1, 4):
        lists.append("<p>Abschnitt %d</p>\n<ol>%s</ol>" % (block, "".join(
            "<li>Testteil %d.%d</li>" % (block, i) for i in range(1, 13 - 3 * block))))
    return ABIWORD_LIST % {"lists": "\n".join(lists)}


# A longer template as pandoc writes it: Helvetica, 9 pt after each paragraph, over several pages.
PANDOC_PAGES = "# Bericht zum Sprachtest\n\nVorname: $vorname\n\n" + "\n\n".join(
    "## Testteil %d\n\n%%(long)s\n\n%%(short)s" % i for i in range(1, 10)) + "\n"


# A template as pandoc writes it (Helvetica, 9 pt after each paragraph): headings and paragraphs; the page
# setup (A4, the report's margins) comes in through pandoc's header-includes.
PANDOC = """# Bericht zum Sprachtest

Testdatum: $testdate

Vorname: $vorname

Alter in Monaten: $altermonate

%s

%s

## Ergebnis

Die Ergebnisse der Testteile stehen in der Tabelle.

Ende des Berichts
"""


def soffice(tmp, source, target):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", target, "--outdir", HERE, source], check=True)


def main(names):
    def wanted(name):
        return not names or name in names

    with tempfile.TemporaryDirectory() as tmp:
        sources = [("relative", ".html", RELATIVE), ("htmltable", ".html", html_table())]
        sources += [(name, ".fodt", text) for name, text in (
            ("report", report()), ("longtable", long_table()), ("floating", floating()), ("spacing", spacing()),
            ("tallrow", tall_row()), ("longreport", long_report()))]
        for name, suffix, content in sources:
            if not wanted(name):
                continue
            source = os.path.join(tmp, name + suffix)
            with open(source, "w", encoding="utf-8") as f:
                f.write(content)
            soffice(tmp, source, "rtf:Rich Text Format")
        for name, make in (("linespacing", line_spacing), ("autospacing", auto_spacing), ("tabstops", tab_stops),
                           ("narrowcells", narrow_cells), ("tallcell", tall_cell), ("wordtable", word_table),
                           ("spacedpages", spaced_pages), ("headingpages", heading_pages),
                           ("keepnext", keep_next), ("gridtable", lambda path: word_table(path, 100)),
                           ("centredrows", centred_rows),
                           ("listspacing", list_spacing), ("leaders", leaders)):
            if wanted(name):
                source = os.path.join(tmp, name + ".docx")
                make(source)
                soffice(tmp, source, "rtf:Rich Text Format")
        if wanted("abiwordtable"):
            source = os.path.join(tmp, "abiwordtable.abw")
            with open(source, "w", encoding="utf-8") as f:
                f.write(abiword_table())
            subprocess.run(["abiword", "--to=rtf", "--to-name=" + os.path.join(HERE, "abiwordtable.rtf"), source],
                           check=True)
        for name, suffix, make in (("abiwordspaced", ".abw", abiword_spaced), ("abiwordlist", ".html", abiword_list)):
            if not wanted(name):
                continue
            source = os.path.join(tmp, name + suffix)
            with open(source, "w", encoding="utf-8") as f:
                f.write(make())
            subprocess.run(["abiword", "--to=rtf", "--to-name=" + os.path.join(HERE, name + ".rtf"), source],
                           check=True)
        if wanted("pandoc"):
            source = os.path.join(tmp, "pandoc.md")
            with open(source, "w", encoding="utf-8") as f:
                f.write(PANDOC % (text(3), text(2)))
            page = "\\paperw11906\\paperh16838\\margl1296\\margr720\\margt720\\margb720"
            subprocess.run(["pandoc", "-s", "-t", "rtf", "-V", "header-includes=" + page, source, "-o",
                            os.path.join(HERE, "pandoc.rtf")], check=True)
        if wanted("pandocpages"):
            source = os.path.join(tmp, "pandocpages.md")
            with open(source, "w", encoding="utf-8") as f:
                f.write(PANDOC_PAGES % {"long": text(3), "short": text(1)})
            page = "\\paperw11906\\paperh16838\\margl1296\\margr720\\margt720\\margb720"
            subprocess.run(["pandoc", "-s", "-t", "rtf", "-V", "header-includes=" + page, source, "-o",
                            os.path.join(HERE, "pandocpages.rtf")], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
