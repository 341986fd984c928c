/*
 * Writes one document package into a temporary folder and reads it back through the ordinary
 * document reader. MakeFixture appends one sample after another to a PackageBuilder, whose text
 * length at any moment is the next cp, and notes where samples start under names such as "para
 * Double". Knots, runs and places all rest on that count, so the order of the calls is the layout
 * of the document. The package is built once per process on first use, while each ReadDrawFixture
 * call reads it anew.
 */
#include "tests/text/draw/draw_fixture.h"

#include "text/model/knot_records.h"
#include "text/model/knots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace draw_testing {

// A word's index is the kind number used by the border shape tests: 7 is "Box", 9 is
// "Box+between", 14 is "Row1box+between". Keep the order.
const QStringList& BorderKindWords() {
    static const QStringList words = {"None",
                                      "Left",
                                      "Right",
                                      "Left+right",
                                      "Top",
                                      "Bottom",
                                      "Top+bottom",
                                      "Box",
                                      "Between",
                                      "Box+between",
                                      "Box+row1",
                                      "Box+column1",
                                      "Box+row1+column1",
                                      "Row1",
                                      "Row1box+between",
                                      "Row1+columns"};
    return words;
}

// The words are written into the border records as they stand and also end the place names, so a
// new spelling changes both the file and the keys tests look up.
const QStringList& BorderLineWords() {
    static const QStringList words = {"Single",   "Double",   "Dots",    "Dashes",
                                      "Serrated", "Scallops", "Gradient"};
    return words;
}

const QStringList& DividerWordList() {
    static const QStringList words = {"asterisk", "2diamond",   "diamond", "diamondLine",
                                      "square",   "squareLine", "circle",  "circleLine",
                                      "pyramid",  "plainLine",  "theEnd"};
    return words;
}

const QStringList& UnderlineWords() {
    static const QStringList words = {"None", "Single", "Word", "Double", "Dotted", "Dashed", "Thick"};
    return words;
}

const QStringList& LeaderWords() {
    static const QStringList words = {"None", "Dots", "Hyphens", "Equals", "Line", "Thick line"};
    return words;
}

namespace {

constexpr int32_t kPoint = 12700;

// Builds the three files of a package while the text grows.
class PackageBuilder {
  public:
    // A property record of the kind; answers its index.
    int prop(const QString& kind, const QString& atoms) {
        // Records of every kind share one numbering, in the order they are added, starting at 0.
        // Runs, knots and styles refer to them by that number.
        props_ += QStringLiteral("<prop type=\"%1\">%2</prop>\n").arg(kind, atoms);
        return count_++;
    }
    // Counts UTF-16 units appended so far. A knot's mark is one of them, so knots take up a cp
    // just as letters do.
    int32_t cp() const { return int32_t(text_.size()); }

    void knot(uint32_t type, const char* typeWord, uint32_t kink, const QString& children = QString()) {
        // Indexed by kink, which must therefore be 0 to 3.
        static const char* kinkWords[] = {"-", "beg", "mid", "end"};
        // The position is taken before the mark is appended, so it is the cp of the mark itself.
        // The three strings go in with a single arg call, so a percent sign in the children would
        // not be taken for a placeholder.
        knots_ += QStringLiteral("<knot cp=\"%1\" type=\"%2\" kink=\"%3\">%4</knot>\n")
                      .arg(cp())
                      .arg(QLatin1String(typeWord), QLatin1String(kinkWords[kink]), children);
        text_ += QChar(KinkMark(type, kink));
    }
    // A run gives only its start and holds until the next one, so callers switch back with
    // chars(0) after a styled stretch. Runs come out in ascending order because the text only
    // grows.
    void chars(int index) { charRuns_ += QStringLiteral("<run>%1,%2</run>").arg(cp()).arg(index); }
    // Starts a paragraph of the record here.
    void paraStart(int index) { paraRuns_ += QStringLiteral("<run>%1,%2</run>").arg(cp()).arg(index); }
    void text(const QString& text) { text_ += text; }
    // The run has to start before the text is added. The newline is the paragraph's own mark and
    // counts as its last cp.
    void paragraph(int index, const QString& text) {
        paraStart(index);
        text_ += text + QLatin1Char('\n');
    }
    // Pictures name an image by its place in this list, counted from 0.
    void image(const QString& name) {
        images_ += QStringLiteral("<image source=\"embed\" type=\"png\">%1</image>").arg(name);
    }

    // Creating the Images folder also creates the package folder above it. SaveImage relies on
    // that, so it must come after this call.
    void write(const QString& package, const QString& normalTable) const {
        QDir().mkpath(package + QStringLiteral("/Images"));
        const auto save = [&package](const QString& name, const QByteArray& bytes) {
            QFile file(QDir(package).filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        };
        save(QStringLiteral("structure.xml"),
             QStringLiteral(
                 "<?xml version=\"1.0\"?>\n<structure><ver>2</ver><length>%1,%2</length>\n<knots>\n%3"
                 "</knots>\n<images>%4</images>\n</structure>\n")
                 .arg(text_.size() - 1)
                 .arg(text_.size())
                 .arg(knots_, images_)
                 .toUtf8());
        // The Normal style names property 1 and character record 0 by number, so the builder's
        // first two records must be the plain character and the plain paragraph.
        save(QStringLiteral("format.xml"),
             QStringLiteral(
                 "<?xml version=\"1.0\"?>\n<format><ver>2</ver><fonts><font>DejaVu Sans</font></fonts>"
                 "<docprop><deftab>457200</deftab><ignorem>1</ignorem></docprop>\n<properties>\n%1"
                 "</properties>\n<char>%2</char>\n<para>%3</para>\n<styles><style name=\"Normal\" "
                 "type=\"para\" bin=\"0\"><prop>1</prop><char>0</char><next>0</next></style></styles>"
                 "<normal_table>%4</normal_table></format>\n")
                 .arg(props_, charRuns_, paraRuns_, normalTable)
                 .toUtf8());
        // The text is stored as UTF-8 while knots and runs count UTF-16 units, so a cp is not a
        // byte offset here: the no-break space in the "marks" sample takes two bytes.
        save(QStringLiteral("document.txt"), text_.toUtf8());
    }

  private:
    QString text_;
    QString knots_;
    QString props_;
    QString charRuns_;
    QString paraRuns_;
    QString images_;
    int count_ = 0;
};

// There are 12700 units to a point, so 4 points give 50800. Fractions of a unit are cut off, and a
// negative size keeps its sign.
QString Emu(double points) {
    return QString::number(int64_t(points * kPoint));
}

// Teeth, scallops and gradient bands of tables and pictures are 4 points
// deep; paragraphs carry no such depth.
QString BorderAtoms(const QString& kind, const QString& line, bool deep = false) {
    // Without a depth the element is left out altogether instead of being written as zero.
    const QString depth = deep ? QStringLiteral("<bthick>%1</bthick>").arg(Emu(4)) : QString();
    return QStringLiteral("<btype>%1</btype><bline>%2</bline><bwidth>%3</bwidth><color>{0, 0, 0}</color>%4")
        .arg(kind, line, Emu(kBorderWidth), depth);
}

// A table of rows x 3 cells "r,c", each cell's text ended by a paragraph
// mark; cell colours by (row, column) when given.
void Table(PackageBuilder& b, int props, int rows, int plain, const QHash<int, QString>& colors = {}) {
    b.knot(kKnotTable, "table", kKinkBegin, QStringLiteral("<prop>%1</prop>").arg(props));
    for (int r = 0; r < rows; ++r) {
        // A row opens with one knot and each cell is closed by another, the last with the end
        // kink: begin, middle, middle, end. With cell text such as "0,1" and its newline, a row
        // takes 1 + 3 * 5 = 16 cps.
        b.knot(kKnotRow, "row", kKinkBegin);
        for (int c = 0; c < 3; ++c) {
            b.paraStart(plain);
            b.text(QStringLiteral("%1,%2\n").arg(r).arg(c));
            // The key is row * 3 + column, so 4 is the middle cell of the second row. The colour
            // is carried by the knot that closes the cell; a missing key gives an empty string and
            // no colour element.
            const QString color = colors.value(r * 3 + c);
            const QString child =
                color.isEmpty() ? QString() : QStringLiteral("<color>%1</color>").arg(color);
            b.knot(kKnotRow, "row", c == 2 ? kKinkEnd : kKinkMiddle, child);
        }
    }
    b.knot(kKnotTable, "table", kKinkEnd);
}

// The one width replaces all three occurrences of its placeholder. The column count must agree
// with the three cells per row that Table writes.
QString TableAtoms(const QString& extra) {
    return QStringLiteral("<cols>3</cols><c1>%1</c1><c2>%1</c2><c3>%1</c3>%2").arg(Emu(kCellWidth), extra);
}

void SaveImage(const QString& package, const QString& name, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0));
    image.save(QDir(package).filePath(QStringLiteral("Images/") + name), "PNG");
}

void Chapter(PackageBuilder& b, const QString& title) {
    b.knot(kKnotChapter, "chapter", kKinkBegin);
    b.text(title);
    b.knot(kKnotChapter, "chapter", kKinkEnd);
}

DrawFixture MakeFixture(const QString& package) {
    DrawFixture f;
    PackageBuilder b;
    // This record and the next must stay 0 and 1: chars(0) below and the Normal style both refer
    // to them by number.
    b.prop(QStringLiteral("char"), QStringLiteral("<font>0</font><size>48</size>"));
    const int plain = b.prop(QStringLiteral("para"), QString());
    const int normalTable = b.prop(QStringLiteral("table"), TableAtoms(QString()));
    // Both runs start at cp 0, before the first chapter knot, so no text comes ahead of the first
    // run.
    b.chars(0);
    b.paraStart(plain);
    Chapter(b, QStringLiteral("Drawing"));
    for (const QString& line : BorderLineWords()) {
        const int para = b.prop(QStringLiteral("para"), BorderAtoms(QStringLiteral("Box"), line));
        // The place is noted before the paragraph is added, which makes it the cp of the first
        // letter.
        f.places.insert(QStringLiteral("para ") + line, b.cp());
        b.paragraph(para, QStringLiteral("Paragraph in a %1 border").arg(line));
    }
    for (const QString& line : BorderLineWords()) {
        const int table = b.prop(QStringLiteral("table"),
                                 TableAtoms(BorderAtoms(QStringLiteral("Box+between"), line, true)));
        // For a table the place is the cp of its opening knot. The first cell's text starts two
        // cps later, after the row's opening knot.
        f.places.insert(QStringLiteral("cell ") + line, b.cp());
        Table(b, table, 1, plain);
        // The empty paragraph keeps this table apart from the next one, which would otherwise
        // begin right after its closing knot.
        b.paragraph(plain, QString());
    }
    // The order fixes the numbers the pictures use below: small is image 0, large is image 1.
    b.image(QStringLiteral("small.png"));
    b.image(QStringLiteral("large.png"));
    for (const QString& line : BorderLineWords()) {
        const int frame = b.prop(QStringLiteral("frame"), BorderAtoms(QStringLiteral("Box"), line, true));
        b.paraStart(plain);
        // The picture's mark is the first cp of its paragraph, so the place is both the picture
        // and the start of its line.
        f.places.insert(QStringLiteral("picture ") + line, b.cp());
        b.knot(kKnotPicture, "pic", kKinkSingle,
               QStringLiteral("<image>0</image><prop>%1</prop>").arg(frame));
        b.text(QStringLiteral(" framed\n"));
    }
    for (const QString& kind : BorderKindWords()) {
        const int table =
            b.prop(QStringLiteral("table"), TableAtoms(BorderAtoms(kind, QStringLiteral("Single"))));
        f.places.insert(QStringLiteral("table ") + kind, b.cp());
        // Three rows by three columns is the smallest grid with a first, a middle and a last place
        // in both directions, so corner, edge and centre cells all occur for each border kind.
        Table(b, table, 3, plain);
        b.paragraph(plain, QString());
    }
    const int striped =
        b.prop(QStringLiteral("table"),
               TableAtoms(QStringLiteral("<titlerow>1</titlerow><stripe>1</stripe><stripecolor>"
                                         "{243, 246, 250}</stripecolor>")));
    f.places.insert(QStringLiteral("striped"), b.cp());
    // Five rows leave several under the title row for stripes to alternate. Key 4 gives the middle
    // cell of the second row a colour of its own, to be told apart from the stripe colour.
    Table(b, striped, 5, plain, {{4, QStringLiteral("{255, 224, 192}")}});
    b.paragraph(plain, QString());
    for (const QString& word : DividerWordList()) {
        b.paraStart(plain);
        f.places.insert(QStringLiteral("divider ") + word, b.cp());
        b.knot(kKnotDivider, "divider", kKinkSingle, QStringLiteral("<div>%1</div>").arg(word));
        b.text(QStringLiteral("\n"));
    }
    for (const QString& word : UnderlineWords()) {
        const int chars =
            b.prop(QStringLiteral("char"),
                   QStringLiteral("<font>0</font><size>96</size><underline>%1</underline>").arg(word));
        b.paraStart(plain);
        f.places.insert(QStringLiteral("underline ") + word, b.cp());
        b.chars(chars);
        b.text(QStringLiteral("Under, lined words"));
        // Back to the plain record before the newline, so the paragraph mark does not carry the
        // underline.
        b.chars(0);
        b.text(QStringLiteral("\n"));
    }
    const int strike =
        b.prop(QStringLiteral("char"), QStringLiteral("<font>0</font><size>96</size><strike>1</strike>"));
    b.paraStart(plain);
    f.places.insert(QStringLiteral("strike"), b.cp());
    b.chars(strike);
    b.text(QStringLiteral("Struck through"));
    b.chars(0);
    b.text(QStringLiteral("\n"));
    // Starts at 1 because entry 0 is "None", which would give a tab without a leader and so
    // nothing to draw.
    for (int i = 1; i < LeaderWords().size(); ++i) {
        const int para = b.prop(
            QStringLiteral("para"),
            QStringLiteral("<tab x=\"%1\" align=\"left\" lead=\"%2\"/>").arg(Emu(300), LeaderWords()[i]));
        f.places.insert(QStringLiteral("leader ") + LeaderWords()[i], b.cp());
        b.paragraph(para, QStringLiteral("Lead\tEnd"));
    }
    const int marked = b.prop(QStringLiteral("char"),
                              QStringLiteral("<font>0</font><size>48</size><back>{255, 255, 0}</back>"));
    b.paraStart(plain);
    f.places.insert(QStringLiteral("highlight"), b.cp());
    b.text(QStringLiteral("Plain "));
    // "Plain " is six cps long, so the marked stretch runs from the place + 6 up to the place +
    // 12, with unmarked text on both sides to compare with.
    b.chars(marked);
    b.text(QStringLiteral("marked"));
    b.chars(0);
    b.text(QStringLiteral(" plain\n"));
    const int whiteBack = b.prop(QStringLiteral("para"), QStringLiteral("<back>{255, 255, 255}</back>"));
    f.places.insert(QStringLiteral("white back"), b.cp());
    b.paragraph(whiteBack, QStringLiteral("On white"));
    const int bar =
        b.prop(QStringLiteral("para"), QStringLiteral("<tab x=\"%1\" align=\"bar\"/>").arg(Emu(150)));
    f.places.insert(QStringLiteral("bar tab"), b.cp());
    b.paragraph(bar, QStringLiteral("Left\tright of a bar"));
    b.paraStart(plain);
    f.places.insert(QStringLiteral("link"), b.cp());
    b.text(QStringLiteral("See "));
    // Counted from the place, the opening knot is at 4, "#target" at 5 to 11, the middle knot at
    // 12, "Help" at 13 to 16 and the closing knot at 17. Tests that look for the link's label have
    // to skip the target.
    b.knot(kKnotLink, "link", kKinkBegin);
    b.text(QStringLiteral("#target"));
    b.knot(kKnotLink, "link", kKinkMiddle);
    b.text(QStringLiteral("Help"));
    b.knot(kKnotLink, "link", kKinkEnd);
    b.text(QStringLiteral(" now\n"));
    f.places.insert(QStringLiteral("marks"), b.cp());
    // Holds a space, a no-break space and a tab between single letters, followed by the paragraph
    // mark, so each sort of blank has a known offset: 1, 3 and 5, with the mark at 7.
    b.paragraph(plain, QStringLiteral(u"a b\u00A0c\td"));
    b.paraStart(plain);
    f.places.insert(QStringLiteral("picture half"), b.cp());
    b.knot(kKnotPicture, "pic", kKinkSingle, QStringLiteral("<image>0</image><opacity>501</opacity>"));
    b.text(QStringLiteral("\n"));
    b.paraStart(plain);
    f.places.insert(QStringLiteral("picture 300"), b.cp());
    b.knot(kKnotPicture, "pic", kKinkSingle, QStringLiteral("<image>1</image>"));
    b.text(QStringLiteral("\n"));
    // The height is written as a negative number, so the sign must survive the conversion.
    const int fixed =
        b.prop(QStringLiteral("para"), QStringLiteral("<height>%1</height>").arg(Emu(-kFixedLineHeight)));
    b.paraStart(plain);
    Chapter(b, QStringLiteral("Fixed"));
    // Noted after the chapter's closing knot, so it points at the first line and not at the title.
    // Each line is 12 letters and a newline, so line i starts at this place + 13 * i.
    f.places.insert(QStringLiteral("fixed"), b.cp());
    for (int i = 0; i < 6; ++i) {
        b.paragraph(fixed, QStringLiteral("Fixed line %1").arg(i));
    }
    // Goes before the images are saved, because it creates the folder they are written to.
    b.write(package, QString::number(normalTable));
    SaveImage(package, QStringLiteral("small.png"), int(kSmallPicture));
    SaveImage(package, QStringLiteral("large.png"), int(kLargePicture));
    f.path = package;
    return f;
}

}  // namespace

const DrawFixture& TheDrawFixture() {
    // Declared before the fixture, so it exists when the package is written. Being static, it
    // keeps the folder until the process ends and then removes it.
    static QTemporaryDir folder;
    static const DrawFixture fixture =
        MakeFixture(QDir(folder.path()).filePath(QStringLiteral("Draw.HMpenna")));
    return fixture;
}

text_testing::DocPtr ReadDrawFixture() {
    // A failed read is only logged here with its reason. The caller gets a null document and has
    // to check for it.
    std::optional<QString> reason;
    text_testing::DocPtr doc = text_testing::ReadDocument(TheDrawFixture().path, &reason);
    if (!doc) {
        qWarning("draw fixture not read: %s", qPrintable(reason.value_or(QString())));
    }
    return doc;
}

}  // namespace draw_testing
