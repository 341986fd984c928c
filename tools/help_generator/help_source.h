#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The help document's source: one UTF-8 file per topic in the small markup
// that resources/help/README.md describes. This header holds what a parsed
// topic is and the parser; the rules that bind the topics together (count,
// fixed subjects, cross-references, pictures) are in help_rules.h.

// A refusal names the source file and its 1-based line (0 for the file as a whole).
struct HelpSourceError {
    QString file;
    int line = 0;
    QString message;

    QString text() const;
};

// One piece of a paragraph's text.
struct HelpInline {
    enum class Kind {
        Text,            // text: the characters shown
        Link,            // text: the shown text, target: the web address
        CrossReference,  // name: the bookmark referred to
        Bookmark,        // name, and label: the text cross-references show (empty: the paragraph's)
        Picture,         // name: the picture's name
    };
    Kind kind = Kind::Text;
    QString text;
    QString target;
    QString name;
    QString label;
    bool bold = false;
    bool italic = false;
    int line = 0;

    bool operator==(const HelpInline&) const = default;
};

using HelpInlines = QList<HelpInline>;

struct HelpBlock {
    enum class Kind {
        Heading1,
        Heading2,
        Paragraph,
        BulletList,
        NumberedList,
        Table,
        Divider,
        Tip,
    };
    Kind kind = Kind::Paragraph;
    // Headings, paragraphs and tips: one entry; lists: one per item; tables: one per cell, row by row.
    QList<HelpInlines> parts;
    // Tables only: the number of cells in each row; the first row is the title row.
    int columns = 0;
    int line = 0;
};

struct HelpTopic {
    QString file;  // the file name, for messages
    QString title;
    int level = 0;  // 0, 1 or 2: the outline level
    QList<HelpBlock> blocks;
    int line = 0;
};

// The plain text of inline pieces as a reader sees it: texts and link texts,
// nothing for the marks. Bookmark labels and cross-references are not counted.
QString PlainText(const HelpInlines& pieces);

// Parses one topic file's text. nullopt and the error for markup it does not know.
std::optional<HelpTopic> ParseHelpTopic(const QString& file, const QString& text, HelpSourceError* error);

// Parses one inline text (one paragraph, list item or cell); line is the
// line the text starts on, for messages.
std::optional<HelpInlines> ParseHelpInlines(const QString& file, int line, QStringView text,
                                            HelpSourceError* error);
