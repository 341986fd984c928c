/*
 * Collects the parts of a test package in strings and joins them into one package. Text, knots and
 * runs depend on the order of calls: the length of the text so far is the position a knot or run
 * gets, so a run or kink is added before the text it should cover. read() writes the package
 * through write() and loads it with ReadDocument, so a test works on a document that came through
 * the reader.
 */
#include "tests/text/export/export_documents.h"

#include "text/model/knot_records.h"

#include <QHash>

namespace text_testing {

PackageBuilder& PackageBuilder::text(const QString& text) {
    text_ += text;
    return *this;
}

PackageBuilder& PackageBuilder::kinkWithMark(const char* type, const char* kink, char16_t mark,
                                             const QString& children) {
    // cp() is read before the mark is appended, so the knot points at its own mark; the other way
    // round it would be one too far. The last three arguments are filled in by a single pass,
    // which leaves a "%1" inside children alone.
    knots_ += QStringLiteral("<knot cp=\"%1\" type=\"%2\" kink=\"%3\">%4</knot>\n")
                  .arg(cp())
                  .arg(QLatin1String(type), QLatin1String(kink), children);
    text_ += QChar(mark);
    return *this;
}

PackageBuilder& PackageBuilder::kink(const char* type, const char* kink, const QString& children) {
    static const QHash<QByteArray, uint32_t> types = {
        {"chapter", kKnotChapter},   {"link", kKnotLink},      {"list", kKnotList},
        {"table", kKnotTable},       {"row", kKnotRow},        {"pic", kKnotPicture},
        {"bookmark", kKnotBookmark}, {"var", kKnotVariable},   {"tag", kKnotTag},
        {"checkbox", kKnotCheckbox}, {"divider", kKnotDivider}};
    static const QHash<QByteArray, uint32_t> kinks = {
        {"beg", kKinkBegin}, {"mid", kKinkMiddle}, {"end", kKinkEnd}, {"-", kKinkSingle}};
    // value() gives 0 for a name that is not in its table, without any message, so a new knot type
    // or kink has to be added above first.
    return kinkWithMark(type, kink, KinkMark(types.value(type), kinks.value(kink)), children);
}

PackageBuilder& PackageBuilder::charRun(int propIndex) {
    charRuns_ += QStringLiteral("<run>%1,%2</run>").arg(cp()).arg(propIndex);
    return *this;
}

PackageBuilder& PackageBuilder::paraRun(int propIndex) {
    paraRuns_ += QStringLiteral("<run>%1,%2</run>").arg(cp()).arg(propIndex);
    return *this;
}

PackageBuilder& PackageBuilder::font(const QString& name) {
    // A font name is plain text and is escaped here, whereas prop, style and formatExtra take
    // finished XML and append it as it is.
    fonts_ += QStringLiteral("<font>%1</font>").arg(name.toHtmlEscaped());
    return *this;
}

PackageBuilder& PackageBuilder::prop(const QString& element) {
    props_ += element;
    return *this;
}

PackageBuilder& PackageBuilder::style(const QString& element) {
    styles_ += element;
    return *this;
}

PackageBuilder& PackageBuilder::formatExtra(const QString& xml) {
    extra_ += xml;
    return *this;
}

DocPtr PackageBuilder::read() {
    std::optional<QString> reason;
    DocPtr doc = ReadDocument(write(), &reason);
    if (!doc) {
        // The reason for a failed read goes to the log, and the null document goes to the caller,
        // which has to check it.
        qWarning("package not read: %s", qPrintable(reason.value_or(QStringLiteral("?"))));
    }
    return doc;
}

QString PackageBuilder::write() const {
    // The final paragraph mark goes into a copy, so the builder stays unchanged and can be
    // extended or written again.
    const QString text = text_ + u'\n';
    QString format;
    if (!fonts_.isEmpty()) {
        format += QStringLiteral("<fonts>%1</fonts>").arg(fonts_);
    }
    format += QStringLiteral("<properties>%1</properties>").arg(props_);
    if (!charRuns_.isEmpty()) {
        format += QStringLiteral("<char>%1</char>").arg(charRuns_);
    }
    if (!paraRuns_.isEmpty()) {
        format += QStringLiteral("<para>%1</para>").arg(paraRuns_);
    }
    if (!styles_.isEmpty()) {
        format += QStringLiteral("<styles>%1</styles>").arg(styles_);
    }
    format += extra_;
    return WritePackage(text, knots_, format);
}

PackageBuilder ChapterBuilder() {
    PackageBuilder builder;
    builder.font(QStringLiteral("DejaVu Sans"))
        .prop(QStringLiteral("<prop type=\"char\"><font>0</font><size>48</size></prop>"))
        .prop(QStringLiteral("<prop type=\"para\"/>"))
        .style(QStringLiteral("<style name=\"Normal\" type=\"para\" bin=\"0\"><prop>1</prop><char>0</char>"
                              "<next>0</next></style>"));
    // This start takes 19 positions: the begin mark, the five letters of "Topic", six pairs of
    // middle mark and newline, and the end mark. Text added by a test therefore begins at cp 19.
    builder.charRun(0).paraRun(1).kink("chapter", "beg").text(QStringLiteral("Topic"));
    for (int i = 0; i < 6; ++i) {
        builder.kink("chapter", "mid").text(QStringLiteral("\n"));
    }
    builder.kink("chapter", "end");
    return builder;
}

}  // namespace text_testing
