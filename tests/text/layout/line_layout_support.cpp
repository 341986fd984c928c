/*
 * Builds small documents and lays out lines in them, so that tests can compare a layout with
 * widths and heights measured from the same font. MakeDocument joins the chapter prefix, the
 * paragraph runs and the knots into a package and has it read; the record numbers in those strings
 * depend on the order in which the pieces are added. TallPicture and ShowInView change a document
 * that is already read, in place. LineContext holds one format context from its set-up until its
 * runs are released.
 */
#include "tests/text/layout/line_layout_support.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "shell/images/kl_image.h"
#include "text/model/knots.h"
#include "text/model/panes.h"

#include <cmath>
#include <cstring>

namespace layout_testing {

// Sets the text as a single run and asks for the x of the index after its last character, so no
// line width comes into the measure.
double Advance(const QString& text, double points) {
    StyledText styled;
    TextStyle style;
    style.font = EngineFont(kFamily, points);
    styled.append(text, style);
    Typesetter typesetter(styled);
    return typesetter.xOfIndex(int(text.size()));
}

double LineHeight(double points) {
    const EngineFont font(kFamily, points);
    // The two float casts are part of the expected value: a sum kept in double could fall on the
    // other side of a whole number and round up differently.
    return std::ceil(float(font.ascent()) + float(font.descent() + 0.5 + font.leading()));
}

QString WithChapter(const QString& text) {
    // The prefix is three characters, U+0000, "T" and U+0001, so the body starts at cp 3 and the
    // chapter's kinks lie at 0 and 2. The literal knows its length, so the leading null does not
    // cut it short.
    return QStringLiteral(u"\u0000T\u0001") + text;
}

QString ChapterKnots(const QString& knots) {
    return QStringLiteral(
               "<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/><knot cp=\"2\" type=\"chapter\" "
               "kink=\"end\"/>") +
           knots;
}

// Appends the paragraph records to props and answers the runs that point at them. The character
// record must already be in props as record 0, which makes the chapter's record 1 and paraProps[i]
// record i + 2. For "ab\ncd" with two records the runs are 0,1 then 3,2 then 6,3.
QString ParaRuns(const QString& text, const std::vector<QString>& paraProps, QString* props) {
    // The chapter's own paragraph has a record of its own.
    *props += QStringLiteral("<prop type=\"para\"></prop>");
    QString runs = QStringLiteral("<run>0,1</run>");
    int32_t start = 3;
    // Records left over when the text runs out are dropped; with fewer records than paragraphs,
    // the last run has no successor and so covers the rest.
    for (size_t i = 0; i < paraProps.size() && start < text.size(); ++i) {
        *props += QStringLiteral("<prop type=\"para\">%1</prop>").arg(paraProps[i]);
        runs += QStringLiteral("<run>%1,%2</run>").arg(start).arg(i + 2);
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        start = end < 0 ? int32_t(text.size()) : int32_t(end + 1);
    }
    return runs;
}

text_testing::DocPtr MakeDocument(const QString& body, const std::vector<QString>& paraProps,
                                  const QString& knots, const QString& docProps) {
    const QString text = WithChapter(body);
    QString props = QStringLiteral("<prop type=\"char\"><font>0</font><size>48</size></prop>");
    const QString runs = ParaRuns(text, paraProps, &props);
    // The Normal style names record 2, the first of paraProps, so callers pass at least one. The
    // three-argument arg() fills its places in one pass, so a percent sign within the properties
    // is not taken for a place.
    const QString format = QStringLiteral(
                               "<fonts><font>DejaVu Sans</font></fonts><docprop>%1</docprop>"
                               "<properties>%2</properties><char><run>0,0</run></char><para>%3</para>"
                               "<styles><style name=\"Normal\" type=\"para\" bin=\"0\"><prop>2</prop>"
                               "<char>0</char><next>0</next></style></styles>")
                               .arg(docProps, props, runs);
    std::optional<QString> reason;
    text_testing::DocPtr doc =
        text_testing::ReadDocument(text_testing::WritePackage(text, ChapterKnots(knots), format), &reason);
    // A failed read gives a warning and a null document, which callers have to check before use.
    if (!doc) {
        qWarning("document not read: %s", qPrintable(reason.value_or(QString())));
    }
    return doc;
}

TallPicture::TallPicture() : doc(text_testing::ReadMini()) {
    const int32_t cp = text_testing::CpOf(doc.get(), QStringLiteral("Picture ")) + 8;
    PictureEntry entry;
    doc->pictures->getEntry(&entry, 0);
    delete entry.image;
    entry.image = KLImage::createWithSize({100, 300}).release();
    std::memcpy(doc->pictures->entryAtIndex(0), &entry, sizeof entry);
    KnotRecord knot;
    FetchKnot(doc.get(), cp, &knot);
    KnotEntry kink = knot.entry;
    // With zoom 0 the picture keeps its own height of 300 points.
    kink.shortValue1 = 0;
    std::memcpy(doc->knots->entryAtIndex(knot.entryIndex), &kink, sizeof kink);
    lineCp = text_testing::CpOf(doc.get(), QStringLiteral("Picture "));
}

PaneRecord* ShowInView(DocRecord* doc, LXDraftView* view, void* service) {
    // Dropping the old panes first leaves the view's pane as the only one, and so the current one.
    FreeAllPanes(doc);
    SetupPane(doc, view);
    doc->viewService = service;
    doc->paperWidth = 600;
    doc->docProps.leftMargin = doc->docProps.rightMargin = 0;
    return CurrentPane(doc);
}

LineContext::LineContext(DocRecord* doc, uint32_t flags) {
    InitFormatLine(doc, CurrentPane(doc), &context_, flags);
}

LineContext::~LineContext() {
    ReleaseRunArray(&context_);
}

std::vector<uint32_t> LineContext::kinds() const {
    std::vector<uint32_t> kinds;
    for (const LineRun& run : *context_.runs) {
        kinds.push_back(run.kind);
    }
    return kinds;
}

}  // namespace layout_testing
