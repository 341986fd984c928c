#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

// The help document as the text engine's package holds it, before it is
// written: the text with its knot marks, the knots, the property records the
// runs and styles point to, and the pictures. Words are the numbers of the
// format's vocabulary (shell/app/text_engine_vocabulary.h).

// One child element: <word attributes...>text</word>.
struct HelpElement {
    int32_t word = 0;
    QString text;
    QList<QPair<int32_t, QString>> attributes;

    bool operator==(const HelpElement&) const = default;
};

// A "prop" element: its kind word ("char", "para", "chap", "table", "list")
// and the fields that differ from the kind's base record.
struct HelpPropRecord {
    QString kind;
    QList<HelpElement> fields;

    bool operator==(const HelpPropRecord&) const = default;
};

// One kink: a mark in the text at cp and its "knot" element.
struct HelpKnotMark {
    int32_t cp = 0;
    QString type;  // "chapter", "list", "table", "row", "link", "bookmark", "var", "pic", "divider"
    QString kink;  // "beg", "mid", "end", or "-" for a point knot
    int32_t prop = -1;
    QList<HelpElement> children;
};

// A character or paragraph run: the property index in force from cp.
struct HelpRun {
    int32_t cp = 0;
    int32_t prop = 0;

    bool operator==(const HelpRun&) const = default;
};

struct HelpStyle {
    QString name;
    QString kind;           // "para" or "char"
    int32_t builtIn = 254;  // the built-in style id, 254 for none
    int32_t base = 32767;
    int32_t next = 32767;
    int32_t prop = -1;
    int32_t charProp = -1;  // paragraph styles: their character record
};

struct HelpDocument {
    // Every character position, the final paragraph mark included.
    QString text;
    QList<HelpKnotMark> knots;
    QList<HelpPropRecord> properties;
    QList<HelpRun> charRuns;
    QList<HelpRun> paraRuns;
    QList<HelpStyle> styles;
    QStringList fonts;
    // Picture names in picture-table order; each is written as Images/<name>.png.
    QStringList pictures;
    int32_t normalChapter = -1;
    int32_t normalTable = -1;

    int32_t totalLength() const { return int32_t(text.size()); }
    int32_t userLength() const { return totalLength() - 1; }
};
