/*
 * Checks the tidying of text typed by users and the cutting of a short excerpt around a search
 * hit. Cleaning is tried on a table of small cases, on characters that must survive it, and on the
 * element texts of the register fixtures, where a second pass may change nothing. The excerpt
 * tests count positions in one three-line text, so the expected strings depend on its exact
 * wording.
 */
#include "foundation/strings/text_cleanup.h"

#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// Every element text of every register fixture.
QStringList FixtureTexts() {
    QStringList texts;
    const QDir fixtures(testing_support::FixturePath(QString()));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.HMpennyroll")}, QDir::Files)) {
        QFile file(fixtures.filePath(name));
        // A function that returns a value cannot use the ASSERT macros, so a failure is recorded
        // here and the reading goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QXmlStreamReader reader(&file);
        while (!reader.atEnd()) {
            // White space between elements is only the indentation of the file and is left out.
            if (reader.readNext() == QXmlStreamReader::Characters && !reader.isWhitespace()) {
                texts.append(reader.text().toString());
            }
        }
        // The loop above ends on a parse error just as it does at the end of the document, so
        // without this check a damaged fixture would silently give fewer texts.
        EXPECT_FALSE(reader.hasError()) << name.toStdString();
    }
    return texts;
}

TEST(CleanUp, TidiesUserText) {
    const struct {
        QString text;
        bool keepLineBreaks;
        bool stripPunctuation;
        std::optional<QString> result;
    } cases[] = {
        {QStringLiteral(" \t  "), false, false, std::nullopt},
        {QString(), false, false, std::nullopt},
        {QStringLiteral("\u0001\n"), true, false, std::nullopt},
        {QStringLiteral("  Rent   for\t\tMay  "), false, false, QStringLiteral("Rent for May")},
        {QStringLiteral("one\n\n\n\ntwo"), true, false, QStringLiteral("one\ntwo")},
        {QStringLiteral("one\n\ntwo"), false, false, QStringLiteral("one two")},
        {QStringLiteral("one \ntwo"), false, false, QStringLiteral("one two")},
        {QStringLiteral("Rent\n for May"), false, false, QStringLiteral("Rent for May")},
        {QStringLiteral("Rent \n for May"), true, false, QStringLiteral("Rent \n for May")},
        {QStringLiteral("(Rent) ."), false, true, QStringLiteral("Rent")},
        {QStringLiteral("a\u0001b\u007Fc"), false, false, QStringLiteral("abc")},
        {QStringLiteral("Rent, May!"), false, true, QStringLiteral("Rent May")},
        {QStringLiteral("caf\u00E9\u00A0bar"), false, false, QStringLiteral("caf\u00E9 bar")},
        {QStringLiteral("\u2028line\u2029"), false, false, QStringLiteral("line")},
        // What no text can hold (XML neither) goes as control characters do.
        {QStringLiteral("a\uFFFFb\uFFFE"), false, false, QStringLiteral("ab")},
        {QStringLiteral("\u0000\uFFFF\u0000 2/1 "), false, false, QStringLiteral("2/1")},
        {u"x"_qs + QChar(0xD800) + u"y"_qs + QChar(0xDC00), false, false, QStringLiteral("xy")},
        {QChar(0xDFFF) + u" \uFFFE"_qs, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanUp(c.text, c.keepLineBreaks, c.stripPunctuation), c.result) << c.text.toStdString();
    }
}

TEST(CleanUp, KeepsFormatCharactersSoEmojiAndBidiTextSurvive) {
    // These characters are as invisible as control characters but carry meaning: without U+200D,
    // for example, the single emoji in the first text would fall apart into a woman and a laptop.
    const QString kept[] = {
        QStringLiteral("Coffee \U0001F469\u200D\U0001F4BB"),  // zero-width joiner
        QStringLiteral(
            "Flag \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"),  // tags
        QStringLiteral("co\u00ADop"),                                                        // soft hyphen
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u200F(1)"),  // right-to-left mark
        QStringLiteral("\u2764\uFE0F rent"),                   // variation selector
    };
    for (const QString& text : kept) {
        EXPECT_EQ(cleanUp(text), text) << text.toStdString();
    }
}

TEST(CleanUp, CleaningTwiceChangesNothing) {
    QStringList texts = FixtureTexts();
    // The texts added below would keep the loop busy and the test passing if no fixture were
    // found, so an empty list has to stop it here.
    ASSERT_FALSE(texts.isEmpty());
    // Here a removal brings separators together that were apart before: without its punctuation "x
    // .\n, y" has a space, a break and a space in a row. A cleaner that collapsed runs before
    // removing characters would need a second pass.
    texts << QStringLiteral("Rent\n for May") << QStringLiteral("a \r\n\t b")
          << QStringLiteral("a\u2028 \u2029b") << QStringLiteral("x .\n, y") << QStringLiteral("! a !")
          << QStringLiteral("a \u0001 \n\u0001 b")
          << QStringLiteral("\U0001F1E9\U0001F1EA \n \U0001F469\u200D\U0001F4BB");
    for (const QString& text : texts) {
        for (const bool keepLineBreaks : {false, true}) {
            for (const bool stripPunctuation : {false, true}) {
                const std::optional<QString> once = cleanUp(text, keepLineBreaks, stripPunctuation);
                if (once) {
                    EXPECT_EQ(cleanUp(*once, keepLineBreaks, stripPunctuation), once)
                        << text.toStdString() << " " << keepLineBreaks << stripPunctuation;
                }
            }
        }
    }
}

TEST(CleanUp, KeepsCharactersOutsideTheBasicPlaneWhole) {
    // Each of these emoji is a surrogate pair in UTF-16, so dropping lone surrogates must not
    // split or lose a valid pair.
    const QString text = QStringLiteral("Trip \U0001F1E9\U0001F1EA \U0001F600");
    EXPECT_EQ(cleanUp(text), text);
    EXPECT_EQ(cleanUp(QStringLiteral(" \U0001F600\n\U0001F600 "), true),
              QStringLiteral("\U0001F600\n\U0001F600"));
}

TEST(Extract, TakesTheWordBeforeTheKeyToTheEndOfItsLine) {
    // "gamma" begins at 22 and "beta" at 17, so the excerpt starts one word before the key.
    // "alpha" opens its line, and no word is fetched from the line above.
    const QString text = QStringLiteral("first line\nalpha beta gamma delta epsilon\nlast");
    const int64_t key = text.indexOf(QStringLiteral("gamma"));
    EXPECT_EQ(extract(text, key, 5), QStringLiteral("beta gamma delta epsilon"));
    EXPECT_EQ(extract(text), QStringLiteral("first line"));
    EXPECT_EQ(extract(text, text.indexOf(QStringLiteral("alpha")), 5),
              QStringLiteral("alpha beta gamma delta epsilon"));
    // The limit of 14 would end inside "delta" ("beta gamma del"), so the cut moves back to the
    // end of the last whole word.
    EXPECT_EQ(extract(text, key, 5, 14), QStringLiteral("beta gamma"));
    EXPECT_EQ(extract(text, key, 5, 8), QStringLiteral("beta gam"));  // a cut into the key takes exactly 8
    EXPECT_EQ(extract(QStringLiteral("x, y!"), 0, 0, 0, true), QStringLiteral("x y"));
    EXPECT_EQ(extract(QStringLiteral("\n"), 1, 0), QString());
}

}  // namespace
