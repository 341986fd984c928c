/*
 * Builds one small two-topic help source into a document and checks the text, marks, runs, styles
 * and links that come out. Each test calls SmallDocument for a fresh build, so the tests share no
 * state. A cp is a position in the document's text and a run's prop is an index into its property
 * records, so several checks go from a place in the text through a run to a record.
 */
#include "tools/help_generator/help_document_builder.h"

#include "tests/help/generator/help_package_checks.h"
#include "tests/help/generator/help_test_topics.h"
#include "tools/help_generator/help_words.h"

#include <gtest/gtest.h>

namespace {

// Gives the builder a cross-reference, a web link, a list, a table, a --- line and a picture. The
// strings and positions expected below are written for exactly this text, so a change here has to
// be carried into them.
const char kAlpha[] =
    "@topic Alpha\n# Alpha {#alpha}\n\nSee [[beta]] and [site](https://x.example).\n\n- one\n- two\n\n"
    "| H1 | H2 |\n| a | b |\n---\n{picture Reconcile}\n";
const char kBeta[] = "@subtopic Beta\n# Beta {#beta}\n\n> Back to [[alpha]].\n";

// Alpha is built before Beta, and this order fixes the bookmark numbers that the cross-references
// are expected to have.
HelpDocument SmallDocument() {
    return BuildHelpDocument(help_test::ParseTopics({QString::fromUtf8(kAlpha), QString::fromUtf8(kBeta)}));
}

// What the start of a chapter puts into the text: \0, the name, \1, then six pairs of \n and \1.
// For "Alpha" that is 1 + 5 + 1 + 12 = 19 characters at 0 to 18, so the last mark is at 18.
QString Chapter(const QString& name) {
    return QStringLiteral("\0") + name + QStringLiteral("\1") + QStringLiteral("\n\1").repeated(6);
}

QString Knot(const HelpKnotMark& knot) {
    return QStringLiteral("%1 %2 %3").arg(knot.cp).arg(knot.type, knot.kink);
}

QString Child(const HelpKnotMark& knot, int32_t word) {
    for (const HelpElement& child : knot.children) {
        if (child.word == word) {
            return child.text;
        }
    }
    // Makes a missing child readable in the output of a failed comparison.
    return QStringLiteral("(none)");
}

help_test::RunAt ToRunAt(const HelpRun& run) {
    return {run.cp, run.prop};
}

TEST(HelpDocumentBuilderTest, LaysTheTopicsOutWithTheirMarks) {
    const HelpDocument document = SmallDocument();
    // QStringLiteral keeps the whole length of a literal, so a \0 inside it is part of the text
    // and does not end it. In the table each row begins with \0 and each cell ends with \n\1, with
    // one more \0 before the first row and one more \1 after the last. The subtopic's chapter name
    // has a tab in front.
    const QString expected =
        Chapter(QStringLiteral("Alpha")) + QStringLiteral("Alpha\0alpha\0Alpha\0\n") +
        QStringLiteral("See \0 and \0https://x.example\0site\0.\n") + QStringLiteral("\0one\ntwo\n\1") +
        QStringLiteral("\0\0H1\n\1H2\n\1\0a\n\1b\n\1\1") + QStringLiteral("\1") + QStringLiteral("\0\n") +
        Chapter(QStringLiteral("\tBeta")) + QStringLiteral("Beta\0beta\0Beta\0\nBack to \0.\n");
    EXPECT_EQ(document.text.toStdU16String(), expected.toStdU16String());
    EXPECT_EQ(document.userLength(), document.totalLength() - 1);
    EXPECT_EQ(document.pictures, QStringList{QStringLiteral("Reconcile")});
}

TEST(HelpDocumentBuilderTest, KnotsMarksAndRunsAreWhatAReaderExpects) {
    const HelpDocument document = SmallDocument();
    // The marks and runs are copied into the plain types that DocumentProblems takes, so the check
    // does not depend on the builder's own.
    QList<help_test::KnotAt> knots;
    for (const HelpKnotMark& knot : document.knots) {
        knots.append({knot.cp, knot.type, knot.kink});
    }
    QList<help_test::RunAt> charRuns;
    QList<help_test::RunAt> paraRuns;
    std::transform(document.charRuns.begin(), document.charRuns.end(), std::back_inserter(charRuns), ToRunAt);
    std::transform(document.paraRuns.begin(), document.paraRuns.end(), std::back_inserter(paraRuns), ToRunAt);
    const QStringList problems = help_test::DocumentProblems(document.text, knots, charRuns, paraRuns,
                                                             int32_t(document.properties.size()));
    EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(QLatin1Char('\n')));
    // Eight kinks per chapter, the first carrying the chapter record.
    EXPECT_EQ(Knot(document.knots[0]), QStringLiteral("0 chapter beg"));
    EXPECT_EQ(document.knots[0].prop, document.normalChapter);
    EXPECT_EQ(Knot(document.knots[7]), QStringLiteral("18 chapter end"));
}

TEST(HelpDocumentBuilderTest, CrossReferencesNameBookmarksByTheirOrder) {
    const HelpDocument document = SmallDocument();
    QStringList references;
    for (const HelpKnotMark& knot : document.knots) {
        if (knot.type == QLatin1String("var")) {
            references.append(Child(knot, help_word::kType) + QLatin1Char(' ') +
                              Child(knot, help_word::kBookmark));
        }
    }
    // Numbers count from 0 in the order of the bookmarks: Alpha refers to beta, which is 1, and
    // Beta refers back to alpha, which is 0.
    EXPECT_EQ(references, (QStringList{QStringLiteral("link 1"), QStringLiteral("link 0")}));
    EXPECT_EQ(
        HelpBookmarkNames(help_test::ParseTopics({QString::fromUtf8(kAlpha), QString::fromUtf8(kBeta)})),
        (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
}

// The property record of the paragraph that ends at cp, as a reader finds it.
const HelpPropRecord& ParagraphRecordAt(const HelpDocument& document, int32_t cp) {
    // Stops at the last run that starts at or before cp, which needs at least one run and the runs
    // in rising order. With runs at 0, 19 and 40, a cp of 25 gives the one at 19.
    qsizetype run = 0;
    while (run + 1 < document.paraRuns.size() && document.paraRuns[run + 1].cp <= cp) {
        ++run;
    }
    return document.properties[document.paraRuns[run].prop];
}

bool HasField(const HelpPropRecord& record, int32_t word, const QString& text) {
    return std::any_of(record.fields.begin(), record.fields.end(),
                       [&](const HelpElement& field) { return field.word == word && field.text == text; });
}

TEST(HelpDocumentBuilderTest, ParagraphsGetTheirStyles) {
    const HelpDocument document = SmallDocument();
    const auto styleAt = [&](const QString& marker) {
        // The position just after the marker is looked up. "Alpha" is searched with its \0 because
        // the chapter name, which comes earlier, is followed by \1, so the match falls in the
        // heading.
        const int32_t cp = int32_t(document.text.indexOf(marker) + marker.size());
        const HelpPropRecord& record = ParagraphRecordAt(document, cp);
        for (const HelpElement& field : record.fields) {
            if (field.word == help_word::kStyle) {
                return document.styles[field.text.toInt()].name;
            }
        }
        // A record without a style field counts as style 0.
        return document.styles[0].name;
    };
    EXPECT_EQ(styleAt(QStringLiteral("Alpha\0")), QStringLiteral("Heading 1"));
    EXPECT_EQ(styleAt(QStringLiteral("See")), QStringLiteral("Normal"));
    EXPECT_EQ(styleAt(QStringLiteral("one")), QStringLiteral("list 1"));
    EXPECT_EQ(styleAt(QStringLiteral("H1")), QStringLiteral("Table Text"));
    EXPECT_EQ(styleAt(QStringLiteral("Back")), QStringLiteral("Tip"));
    const HelpPropRecord& tip =
        ParagraphRecordAt(document, int32_t(document.text.indexOf(QStringLiteral("Back"))));
    EXPECT_TRUE(HasField(tip, help_word::kBtype, QStringLiteral("Box")));
    EXPECT_EQ(document.styles[3].builtIn, 21);  // "list 1" is the level of list items
}

TEST(HelpDocumentBuilderTest, BodyTextKeepsTheAutomaticColour) {
    const HelpDocument document = SmallDocument();
    for (const HelpRun& run : document.charRuns) {
        const HelpPropRecord& record = document.properties[run.prop];
        ASSERT_EQ(record.kind, QStringLiteral("char"));
        const bool link = HasField(record, help_word::kUnderline, QStringLiteral("Single"));
        const bool coloured = std::any_of(record.fields.begin(), record.fields.end(),
                                          [](const HelpElement& f) { return f.word == help_word::kColor; });
        // The single underline marks a link here, so the two must agree in every run: colour on
        // plain text fails, and so does a link without colour.
        EXPECT_EQ(coloured, link) << "run at " << run.cp;
    }
}

// The engine draws a link in the look of the mark that begins it: a web
// link's mark has the link look, the same record as a cross-reference's.
TEST(HelpDocumentBuilderTest, AWebLinkIsDrawnInTheLinkLookAsACrossReferenceIs) {
    const HelpDocument document = SmallDocument();
    const auto recordAt = [&](int32_t cp) {
        qsizetype run = 0;
        while (run + 1 < document.charRuns.size() && document.charRuns[run + 1].cp <= cp) {
            ++run;
        }
        // Gives the record's index and not its contents, so equal results mean one shared record,
        // not two that look alike.
        return document.charRuns[run].prop;
    };
    // -1 means not found; the assertions below end the test before it could be used as an index.
    int32_t webLink = -1;
    int32_t crossReference = -1;
    for (const HelpKnotMark& knot : document.knots) {
        if (knot.type == QLatin1String("link") && knot.kink == QLatin1String("beg")) {
            webLink = recordAt(knot.cp);
        } else if (knot.type == QLatin1String("var") && crossReference < 0) {
            crossReference = recordAt(knot.cp);
        }
    }
    ASSERT_GE(webLink, 0);
    ASSERT_GE(crossReference, 0);
    EXPECT_EQ(webLink, crossReference);
    EXPECT_TRUE(HasField(document.properties[webLink], help_word::kUnderline, QStringLiteral("Single")));
}

}  // namespace
