/*
 * Checks a help document held as one text plus knots and runs that point into it by position, and
 * returns the broken expectations as lines. DocumentProblems compares the text's end, the knots
 * and the mark characters itself, then hands nesting and the two run lists to the helpers. They
 * all append to one shared list and go on after a failure, so a single call can report several
 * faults. Positions count UTF-16 units, as QString does.
 */
#include "tests/help/generator/help_package_checks.h"

#include <QSet>

namespace help_test {
namespace {

// A knot is expected to stand on one of these two characters, and neither may occur in the text
// away from a knot.
constexpr QChar kBegin(0x0000);
constexpr QChar kKink(0x0001);

// Picks the mark a knot must stand on; true means kKink. A "beg" gives false for every type.
// "table" with "mid" gives false, while "table" with "end" gives true. Types in neither set, such
// as "pic", stay on kBegin.
bool ClosesWithKinkMark(const QString& type, const QString& kink) {
    static const QSet<QString> ends{
        QStringLiteral("chapter"), QStringLiteral("divider"), QStringLiteral("list"), QStringLiteral("note"),
        QStringLiteral("short"),   QStringLiteral("table"),   QStringLiteral("row"),  QStringLiteral("toc")};
    static const QSet<QString> middles{QStringLiteral("chapter"), QStringLiteral("note"),
                                       QStringLiteral("row")};
    if (kink == QLatin1String("beg")) {
        return false;
    }
    if (kink == QLatin1String("mid")) {
        return middles.contains(type);
    }
    // Whatever is neither "beg" nor "mid" lands here, so a knot with no such kink is judged by the
    // same set as an "end".
    return ends.contains(type);
}

void CheckRuns(const char* what, const QList<RunAt>& runs, int32_t length, int32_t propertyCount,
               QStringList& problems) {
    if (runs.isEmpty() || runs.first().cp != 0) {
        problems.append(QStringLiteral("%1 runs do not start at 0").arg(QLatin1String(what)));
    }
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // Equal positions count as out of order. With a length of 10, runs at 0, 4, 4 report the
        // last one, and 9 is the highest start allowed.
        if ((i > 0 && runs[i].cp <= runs[i - 1].cp) || runs[i].cp >= length) {
            problems.append(QStringLiteral("%1 run %2 at %3 is out of order")
                                .arg(QLatin1String(what))
                                .arg(i)
                                .arg(runs[i].cp));
        }
        if (runs[i].prop < 0 || runs[i].prop >= propertyCount) {
            problems.append(QStringLiteral("%1 run %2 names record %3")
                                .arg(QLatin1String(what))
                                .arg(i)
                                .arg(runs[i].prop));
        }
    }
}

// Keeps a stack of open knot types: "beg" pushes, "mid" must match the top and leaves it there,
// "end" must match and pops it. Other kinks are passed over.
void CheckNesting(const QList<KnotAt>& knots, QStringList& problems) {
    QStringList open;
    for (const KnotAt& knot : knots) {
        if (knot.kink == QLatin1String("beg")) {
            if (knot.type == QLatin1String("row") &&
                (open.isEmpty() || open.last() != QLatin1String("table"))) {
                problems.append(QStringLiteral("a row at %1 outside a table").arg(knot.cp));
            }
            // A misplaced row is pushed all the same, so its own "mid" and "end" still find their
            // match and are not reported as well.
            open.append(knot.type);
        } else if (knot.kink == QLatin1String("mid") || knot.kink == QLatin1String("end")) {
            if (open.isEmpty() || open.last() != knot.type) {
                problems.append(QStringLiteral("a %1 kink of %2 at %3 closes nothing")
                                    .arg(knot.kink, knot.type)
                                    .arg(knot.cp));
                // The stack stays as it was. After table "beg", row "beg", table "end", the last
                // is reported here, and then two knots count as not closed.
                continue;
            }
            if (knot.kink == QLatin1String("end")) {
                open.removeLast();
            }
        }
    }
    if (!open.isEmpty()) {
        problems.append(QStringLiteral("%1 knots are not closed").arg(open.size()));
    }
}

}  // namespace

QStringList DocumentProblems(const QString& text, const QList<KnotAt>& knots, const QList<RunAt>& charRuns,
                             const QList<RunAt>& paraRuns, int32_t propertyCount) {
    QStringList problems;
    const int32_t length = int32_t(text.size());
    // The length is tested first because back() must not be called on an empty text. Two is the
    // least that holds a knot at 0 and the final line feed.
    if (length < 2 || text.back() != QLatin1Char('\n')) {
        problems.append(QStringLiteral("the text does not end with a line feed"));
    }
    if (knots.isEmpty() || knots.first().cp != 0 || knots.first().type != QLatin1String("chapter") ||
        knots.first().kink != QLatin1String("beg")) {
        problems.append(QStringLiteral("the first knot is not a chapter's begin at 0"));
    }
    QSet<int32_t> knotCps;
    for (qsizetype i = 0; i < knots.size(); ++i) {
        const KnotAt& knot = knots[i];
        // The last character is the final line feed, where no knot may stand: with a length of 10,
        // position 8 is allowed and 9 is not.
        if ((i > 0 && knot.cp <= knots[i - 1].cp) || knot.cp >= length - 1) {
            problems.append(QStringLiteral("knot %1 at %2 is out of order").arg(i).arg(knot.cp));
            continue;
        }
        knotCps.insert(knot.cp);
        // Cells hold whole paragraphs, so the layout ends each cell's last line.
        if (knot.type == QLatin1String("row") && knot.kink != QLatin1String("beg") &&
            (knot.cp == 0 || text[knot.cp - 1] != QLatin1Char('\n'))) {
            problems.append(
                QStringLiteral("the cell before %1 does not end with a paragraph mark").arg(knot.cp));
        }
        const QChar expected = ClosesWithKinkMark(knot.type, knot.kink) ? kKink : kBegin;
        if (text[knot.cp] != expected) {
            problems.append(QStringLiteral("knot %1 (%2 %3) at %4 stands on U+%5")
                                .arg(i)
                                .arg(knot.type, knot.kink)
                                .arg(knot.cp)
                                .arg(text[knot.cp].unicode(), 4, 16, QLatin1Char('0')));
        }
    }
    // The loop above went from knots to characters; this one goes from characters to knots and
    // finds marks that no accepted knot claims.
    for (int32_t cp = 0; cp < length; ++cp) {
        if ((text[cp] == kBegin || text[cp] == kKink) && !knotCps.contains(cp)) {
            problems.append(QStringLiteral("a mark at %1 belongs to no knot").arg(cp));
        }
    }
    CheckNesting(knots, problems);
    CheckRuns("character", charRuns, length, propertyCount, problems);
    CheckRuns("paragraph", paraRuns, length, propertyCount, problems);
    for (const RunAt& run : paraRuns) {
        // A paragraph starts after a line feed or after a kKink mark. The bound on run.cp keeps
        // the read inside the text, since CheckRuns reports a position that is too high but leaves
        // it in the list.
        if (run.cp > 0 && run.cp <= length && text[run.cp - 1] != QLatin1Char('\n') &&
            text[run.cp - 1] != kKink) {
            problems.append(QStringLiteral("the paragraph run at %1 starts inside a paragraph").arg(run.cp));
        }
    }
    return problems;
}

}  // namespace help_test
