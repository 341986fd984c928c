/*
 * Builds a document package in memory and writes it out as three files. Chapter appends text,
 * knots and character runs to one Generated record, and the length of the text at that moment is
 * the position each knot or run gets, so the order of the calls decides where the markup lands.
 * WriteGeneratedPackage wraps the collected pieces into the two XML files and stores the text
 * beside them. PackagePath does this once, and ReadGenerated reads the result into a new document.
 */
#pragma once

// The generated text-engine package the text benchmarks share: 200 chapters
// of 50 paragraphs each (about 1 MB of text, 20,000 character runs, 2,400
// knots), written once per process into a temporary folder.
#include "text/model/doc_record.h"
#include "text/model/package_reader.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace generated_text {

constexpr int kChapters = 200;
constexpr int kParagraphs = 50;
constexpr int kLinksPerChapter = 6;
constexpr int kBoxesPerChapter = 4;

struct Generated {
    QString text;
    QString knots;
    QString charRuns;
    QString paraRuns;
};

// The position is taken before the mark is appended, so a knot points at its own mark character.
// In the first chapter the opening knot is at 0, "Chapter 0" fills 1 to 9, and the next knot is at
// 10.
inline void Kink(Generated& g, const char* type, const char* kink, char16_t mark,
                 const QString& children = QString()) {
    g.knots += QStringLiteral("<knot cp=\"%1\" type=\"%2\" kink=\"%3\">%4</knot>\n")
                   .arg(g.text.size())
                   .arg(QLatin1String(type), QLatin1String(kink), children);
    g.text += QChar(mark);
}

// Call it before appending the text it is meant for: the run starts at the current end of the
// text. The index counts the prop elements in format.xml from zero, so 0 is the plain size and 3
// is bold.
inline void CharRun(Generated& g, int index) {
    g.charRuns += QStringLiteral("<run>%1,%2</run>").arg(g.text.size()).arg(index);
}

inline void Chapter(Generated& g, int n) {
    Kink(g, "chapter", "beg", 0, QStringLiteral("<prop>2</prop>"));
    g.text += QStringLiteral("Chapter %1").arg(n);
    for (int i = 0; i < 6; ++i) {
        Kink(g, "chapter", "mid", 1);
        g.text += u'\n';
    }
    Kink(g, "chapter", "end", 1);
    // Paragraphs 0 to 5 carry a link, 6 to 9 a checkbox and the rest neither. The list opens
    // before paragraph 10 and closes after the line break of paragraph 12, so it holds three
    // paragraphs.
    for (int p = 0; p < kParagraphs; ++p) {
        if (p == 10) {
            Kink(g, "list", "beg", 0, QStringLiteral("<prop>4</prop>"));
        }
        g.text += QStringLiteral("Paragraph %1 of chapter %2 holds ").arg(p).arg(n);
        CharRun(g, 3);
        g.text += QStringLiteral("bold");
        CharRun(g, 0);
        g.text += QStringLiteral(" words and plain ones, enough of them to fill a line or two");
        if (p < kLinksPerChapter) {
            g.text += u' ';
            // A link has three marks: the target stands between the first and the second, the
            // visible words between the second and the third.
            Kink(g, "link", "beg", 0);
            g.text += QStringLiteral("#topic");
            Kink(g, "link", "mid", 0);
            g.text += QStringLiteral("see also");
            Kink(g, "link", "end", 0);
        } else if (p < kLinksPerChapter + kBoxesPerChapter) {
            g.text += u' ';
            Kink(g, "checkbox", "-", 0);
        }
        g.text += QStringLiteral(".\n");
        if (p == 12) {
            Kink(g, "list", "end", 1);
        }
    }
}

// Writes a package of the number of chapters into the folder.
inline QString WriteGeneratedPackage(const QString& folder, int chapters) {
    Generated g;
    // One paragraph run covers the whole text, and the character run at 0 covers what comes before
    // the first bold word.
    g.paraRuns = QStringLiteral("<run>0,1</run>");
    CharRun(g, 0);
    for (int n = 0; n < chapters; ++n) {
        Chapter(g, n);
    }
    g.text += u'\n';
    const QString package = QDir(folder).filePath(QStringLiteral("Bench.HMpenna"));
    QDir().mkpath(package);
    const auto write = [&package](const char* name, const QString& text) {
        QFile file(QDir(package).filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    };
    // The first length leaves out the final line break appended above, the second counts it: 1,001
    // units are written as 1000,1001.
    write("structure.xml",
          QStringLiteral("<?xml version=\"1.0\"?>\n<structure><ver>2</ver><length>%1,%2</length>"
                         "<knots>\n%3</knots></structure>\n")
              .arg(g.text.size() - 1)
              .arg(g.text.size())
              .arg(g.knots));
    write(
        "format.xml",
        QStringLiteral("<?xml version=\"1.0\"?>\n<format><ver>2</ver><fonts><font>DejaVu Sans</font></fonts>"
                       "<properties><prop type=\"char\"><size>48</size></prop><prop type=\"para\"/>"
                       "<prop type=\"chap\"><cols>1</cols></prop><prop type=\"char\"><bold>1</bold></prop>"
                       "<prop type=\"list\"><indent>457200</indent></prop></properties>"
                       "<char>%1</char><para>%2</para><styles><style name=\"Normal\" type=\"para\">"
                       "<prop>1</prop><char>0</char></style></styles></format>\n")
            .arg(g.charRuns, g.paraRuns));
    // Positions count UTF-16 units while the file is UTF-8. The two agree here because the
    // generated text is all ASCII.
    write("document.txt", g.text);
    return package;
}

// Written once per process.
inline const QString& PackagePath() {
    // The folder has to be declared before the path, whose initializer writes into it. It is
    // removed with its files when the process exits normally.
    static QTemporaryDir folder;
    static const QString path = WriteGeneratedPackage(folder.path(), kChapters);
    return path;
}

// Each call reads the shared package into a document of its own; a failed read ends the process.
inline DocRecord* ReadGenerated() {
    DocRecord* doc = NewLumovexDoc(kObjectDoc);
    std::optional<QString> reason;
    if (!ReadLumovexDocument(doc, PackagePath(), &reason)) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(reason.value_or(QString())));
        std::abort();
    }
    return doc;
}

}  // namespace generated_text
