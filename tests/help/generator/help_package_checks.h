#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace help_test {

// What a reader of the package relies on, in a form both the builder's
// result and a written package can be brought to.
struct KnotAt {
    int32_t cp = 0;
    QString type;
    QString kink;
};

struct RunAt {
    int32_t cp = 0;
    int32_t prop = 0;
};

// Every broken expectation as one line (empty when the document is sound):
// a final LF; the first knot a chapter begin at 0; knots ascending and below
// the final mark; the text at each knot the mark of its type and kink; every
// mark character at a knot; knots matched and nested, rows only in tables;
// runs starting at 0, ascending and below the length; paragraph runs
// starting at paragraph starts; run indexes inside the property table.
QStringList DocumentProblems(const QString& text, const QList<KnotAt>& knots, const QList<RunAt>& charRuns,
                             const QList<RunAt>& paraRuns, int32_t propertyCount);

}  // namespace help_test
