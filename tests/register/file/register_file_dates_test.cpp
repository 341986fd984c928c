#include "foundation/dates/time_stamp.h"
#include "register/file/register_pasteboard.h"
#include "register/model/register_document.h"
#include "tests/foundation/dates/date_order_locale.h"
#include "tests/foundation/dates/local_time_zone.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

// The tests run with TZ=UTC.
uint64_t StampOf(int year, int month, int day, int hour, int minute, int second) {
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return uint64_t(moment.toSecsSinceEpoch() - kReferenceDateOffset);
}

void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A register whose rows have the dates and entry times given, and whose
// checking account was last reconciled on the statement date.
QByteArray RegisterWithDates(std::initializer_list<std::pair<const char*, const char*>> rows,
                             const char* statementDate = "0") {
    QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<pennyroll version="1" sub="1">
	<accounts><account type="checking"><date>)";
    text += statementDate;
    text += "</date><balance>0</balance><lastStmt>0</lastStmt>\n\t\t<transactions>\n";
    for (const auto& [date, entry] : rows) {
        text += QByteArray("\t\t\t<trans><date>") + date + "</date><entry>" + entry +
                "</entry><amount>0</amount></trans>\n";
    }
    text += "\t\t</transactions>\n\t</account></accounts>\n</pennyroll>\n";
    return text;
}

class RegisterFileDatesTest : public ::testing::Test {
  protected:
    QString path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

    // Opens the file of the folder, naming what the alerts said where it does not.
    ::testing::AssertionResult opens(PRDocument& document, const char* name) {
        alerts_.alerts.clear();
        if (document.loadNativeFile(path(name))) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << alerts_.messages().join(u' ').toStdString();
    }

    AlertRecorder alerts_;
    QTemporaryDir folder_;
};

// The slash dates of a file written elsewhere keep their values whatever the
// locale that opens it, and a save keeps them: "2/13/2026", "2/28/2025",
// "3/31/2026" and the time "12/24/2026 16:22:01" rule out the day first.
TEST_F(RegisterFileDatesTest, SlashDatesReadInTheOneOrderTheFileAllows) {
    for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
        DateOrderLocale reader(locale);
        alerts_.alerts.clear();
        PRDocument document;
        ASSERT_TRUE(
            document.loadNativeFile(testing_support::FixturePath(QStringLiteral("slash_dates.HMpennyroll"))))
            << locale << ": " << alerts_.messages().join(u' ').toStdString();
        EXPECT_TRUE(alerts_.alerts.empty()) << locale;
        const PRTransactionList& rows = document.checkingAccount().transactions();
        ASSERT_EQ(rows.size(), 2) << locale;
        EXPECT_EQ(rows[0]->date(), 20260305) << locale;
        EXPECT_EQ(rows[1]->date(), 20260213) << locale;
        EXPECT_EQ(rows[0]->entryTime(), StampOf(2026, 12, 24, 16, 22, 1)) << locale;
        EXPECT_EQ(rows[1]->entryTime(), StampOf(2026, 2, 13, 9, 5, 0)) << locale;
        EXPECT_EQ(rows[1]->modificationTime(), StampOf(2026, 3, 5, 7, 0, 59)) << locale;
        EXPECT_EQ(document.checkingAccount().lastStatementDate(), 20250228) << locale;
        EXPECT_EQ(document.savingAccount().lastStatementDate(), 0) << locale;
        EXPECT_EQ(document.savedStatementDate(), 20260331) << locale;

        KLError error;
        ASSERT_TRUE(document.saveCore(path("Saved.HMpennyroll"), false, &error)) << locale;
        const QString saved = ReadText(path("Saved.HMpennyroll"));
        for (const char* kept : {"<date>20260305</date>", "<date>20260213</date>", "<date>20250228</date>",
                                 "<date>20260331</date>", "<entry>20261224 16:22:01</entry>",
                                 "<change>20260305 7:00:59</change>"}) {
            EXPECT_TRUE(saved.contains(QString::fromLatin1(kept))) << locale << " " << kept;
        }
        EXPECT_FALSE(saved.contains(u"Unknown")) << locale;
    }
}

// Where both orders fit, the reading locale's decides; where the locale
// writes the year first, as files of earlier releases there did, day first.
TEST_F(RegisterFileDatesTest, DatesThatFitBothOrdersFollowTheLocale) {
    WriteText(path("Both.HMpennyroll"), RegisterWithDates({{"3/5/2026", "3/5/2026 10:00:00"}}, "1/2/2026"));
    const struct {
        const char* locale;
        DayIndex date;
        uint64_t entry;
        DayIndex statement;
    } cases[] = {
        {"en_US", 20260305, StampOf(2026, 3, 5, 10, 0, 0), 20260102},
        {"en_GB", 20260503, StampOf(2026, 5, 3, 10, 0, 0), 20260201},
        {"de_DE", 20260503, StampOf(2026, 5, 3, 10, 0, 0), 20260201},
        {"ja_JP", 20260503, StampOf(2026, 5, 3, 10, 0, 0), 20260201},
    };
    for (const auto& c : cases) {
        DateOrderLocale reader(c.locale);
        PRDocument document;
        ASSERT_TRUE(document.loadNativeFile(path("Both.HMpennyroll"))) << c.locale;
        EXPECT_EQ(document.checkingAccount().transactions()[0]->date(), c.date) << c.locale;
        EXPECT_EQ(document.checkingAccount().transactions()[0]->entryTime(), c.entry) << c.locale;
        EXPECT_EQ(document.checkingAccount().lastStatementDate(), c.statement) << c.locale;
    }
}

// A date or time that no order makes valid, or dates of two orders, keep the
// file closed with a message that names them; no field rolls into the next.
TEST_F(RegisterFileDatesTest, DatesNoOrderReadAreRefusedByName) {
    const struct {
        QByteArray text;
        const char* reason;
    } cases[] = {
        {RegisterWithDates({{"13/13/2026", "-"}}), "The date \"13/13/2026\" is not a valid date."},
        {RegisterWithDates({{"2/30/2026", "-"}}), "The date \"2/30/2026\" is not a valid date."},
        {RegisterWithDates({{"20260230", "-"}}), "The date \"20260230\" is not a valid date."},
        {RegisterWithDates({{"soon", "-"}}), "The date \"soon\" is not a valid date."},
        {RegisterWithDates({{"20260305", "12/24/2026 25:00:00"}}),
         "The time \"12/24/2026 25:00:00\" is not a valid date and time."},
        {RegisterWithDates({{"20260305", "20261324 16:22:01"}}),
         "The time \"20261324 16:22:01\" is not a valid date and time."},
        {RegisterWithDates({{"2/13/2026", "-"}, {"13/2/2026", "-"}}),
         "The dates \"2/13/2026\" and \"13/2/2026\" are written with day, month and year in different "
         "orders."},
        {RegisterWithDates({{"20260305", "12/24"}}), "The time \"12/24\" is not a valid date and time."},
        {RegisterWithDates({{"2026-1x-05", "-"}}), "The date \"2026-1x-05\" is not a valid date."},
        {RegisterWithDates({{"2026-01-5x", "-"}}), "The date \"2026-01-5x\" is not a valid date."},
        {RegisterWithDates({{"20260305", "2026-1x-24 16:22:01"}}),
         "The time \"2026-1x-24 16:22:01\" is not a valid date and time."},
        {RegisterWithDates({{"20260305", "24/12/2026 16:22:01"}}, "2/28/2025"),
         "The dates \"2/28/2025\" and \"24/12/2026 16:22:01\" are written with day, month and year in "
         "different orders."},
        // A time whose fields do not all read is named, never read without them.
        {RegisterWithDates({{"20260305", "2026-12-24 16"}}),
         "The time \"2026-12-24 16\" is not a valid date and time."},
        {RegisterWithDates({{"20260305", "20261224 16:22 later"}}),
         "The time \"20261224 16:22 later\" is not a valid date and time."},
        {RegisterWithDates({{"20260305", "12/24/2026 16:22 +15:00"}}),
         "The time \"12/24/2026 16:22 +15:00\" is not a valid date and time."},
        {RegisterWithDates({{"20260305", "2026-12-24 16:2\u0662"}}),
         "The time \"2026-12-24 16:2\u0662\" is not a valid date and time."},
    };
    for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
        DateOrderLocale reader(locale);
        for (const auto& c : cases) {
            alerts_.alerts.clear();
            WriteText(path("Refused.HMpennyroll"), c.text);
            PRDocument document;
            document.checkingAccount().setTransactions({MakeRow(-100, 20240301, "Kept")});
            EXPECT_FALSE(document.loadNativeFile(path("Refused.HMpennyroll"))) << locale << " " << c.reason;
            ASSERT_EQ(alerts_.alerts.size(), 1u) << locale << " " << c.reason;
            EXPECT_EQ(alerts_.alerts[0].moreInfo,
                      QStringLiteral("I can't read the file \"Refused.HMpennyroll\". ") +
                          QString::fromUtf8(c.reason))
                << locale;
            ASSERT_EQ(document.checkingAccount().transactions().size(), 1) << locale;
            EXPECT_EQ(document.checkingAccount().transactions()[0]->name(), QStringLiteral("Kept")) << locale;
        }
    }
}

// The locales a register is used in, as a user there sees them.
constexpr const char* kLocales[] = {"en_US", "de_DE", "fr_FR", "de_CH", "hi_IN", "ja_JP", "en_GB"};

// A dashed or raw date or time names its own order and leaves the order of
// the slash dates to them; a time without a clock is that day's midnight.
TEST_F(RegisterFileDatesTest, DashedAndRawTimesTakeNoPartInTheOrder) {
    WriteText(path("Mixed.HMpennyroll"), RegisterWithDates({{"2/28/2025", "2026-12-24 16:22:01"},
                                                            {"3/31/2026", "12/24/2026"},
                                                            {"2026-1-5", "2026-12-24"},
                                                            {"20260105", "20261224"}},
                                                           "2/28/2025"));
    const uint64_t midnight = StampOf(2026, 12, 24, 0, 0, 0);
    for (const char* locale : kLocales) {
        DateOrderLocale reader(locale);
        PRDocument document;
        ASSERT_TRUE(opens(document, "Mixed.HMpennyroll")) << locale;
        const PRTransactionList& rows = document.checkingAccount().transactions();
        ASSERT_EQ(rows.size(), 4) << locale;
        EXPECT_EQ(rows[0]->date(), 20250228) << locale;
        EXPECT_EQ(rows[0]->entryTime(), StampOf(2026, 12, 24, 16, 22, 1)) << locale;
        EXPECT_EQ(rows[1]->date(), 20260331) << locale;
        EXPECT_EQ(rows[1]->entryTime(), midnight) << locale;
        EXPECT_EQ(rows[2]->date(), 20260105) << locale;
        EXPECT_EQ(rows[2]->entryTime(), midnight) << locale;
        EXPECT_EQ(rows[3]->entryTime(), midnight) << locale;
        EXPECT_EQ(document.checkingAccount().lastStatementDate(), 20250228) << locale;
    }
}

// A time without its seconds, after a "T", with "am" or "pm" or with a zone
// reads as the moment it names in every locale: "2026-12-24 16:22" used to
// lose its minutes. A slash time still tells the order of the file.
TEST_F(RegisterFileDatesTest, TimesWithoutSecondsOrWithAZoneReadInEveryLocale) {
    const uint64_t minute = StampOf(2026, 12, 24, 16, 22, 0);
    const uint64_t second = StampOf(2026, 12, 24, 16, 22, 1);
    const struct {
        const char* entry;
        uint64_t expected;
    } cases[] = {
        {"2026-12-24 16:22", minute},          {"20261224 16:22", minute},   {"2026-12-24T16:22:01", second},
        {"2026-12-24T17:22:01+01:00", second}, {"20261224 16:22Z", minute},  {"20261224 4:22 pm", minute},
        {"20261224 11:22:01 -05:00", second},  {"12/24/2026 16:22", minute},
    };
    QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<pennyroll version="1" sub="1"><accounts><account type="checking"><date>0</date><balance>0</balance><lastStmt>0</lastStmt><transactions>
)";
    for (const auto& c : cases) {
        text += QByteArray("<trans><date>20260305</date><entry>") + c.entry +
                "</entry><amount>0</amount></trans>\n";
    }
    text += "</transactions></account></accounts></pennyroll>\n";
    WriteText(path("Times.HMpennyroll"), text);
    for (const char* locale : kLocales) {
        DateOrderLocale reader(locale);
        PRDocument document;
        ASSERT_TRUE(opens(document, "Times.HMpennyroll")) << locale;
        const PRTransactionList& rows = document.checkingAccount().transactions();
        ASSERT_EQ(rows.size(), qsizetype(std::size(cases))) << locale;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->entryTime(), cases[i].expected) << locale << " " << cases[i].entry;
        }
    }
}

// A file written where the clocks did not skip an hour opens where they do,
// in every locale: its time in the skipped hour is the moment the offset
// before the skip gives. Blanks around a time or a date are left out, before
// it as after it. A save keeps each moment.
TEST_F(RegisterFileDatesTest, TimesOfTheSkippedHourAndWithBlanksOpenInEveryLocale) {
    const struct {
        const char* date;
        const char* entry;
        DayIndex day;
        uint64_t expected;
    } rows[] = {
        {"20260329", "20260329 2:30:00", 20260329, StampOf(2026, 3, 29, 1, 30, 0)},
        {"3/29/2026", "3/29/2026 2:05:09", 20260329, StampOf(2026, 3, 29, 1, 5, 9)},
        {"20260329", " 20260329 16:22:01", 20260329, StampOf(2026, 3, 29, 14, 22, 1)},
        {"\n\t\t18991231\n\t\t", "\n\t\t20260329 4:00:00\n\t\t", 18991231, StampOf(2026, 3, 29, 2, 0, 0)},
        {" 0 ", " 3/29/2026 4:00:00", 0, StampOf(2026, 3, 29, 2, 0, 0)},
    };
    QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<pennyroll version="1" sub="1"><accounts><account type="checking"><date>0</date><balance>0</balance><lastStmt>0</lastStmt><transactions>
)";
    for (const auto& row : rows) {
        text += QByteArray("<trans><date>") + row.date + "</date><entry>" + row.entry +
                "</entry><amount>-100</amount></trans>\n";
    }
    text += "</transactions></account></accounts></pennyroll>\n";
    WriteText(path("Skipped.HMpennyroll"), text);
    LocalTimeZone zone("Europe/Berlin");
    for (const char* locale : kLocales) {
        DateOrderLocale reader(locale);
        PRDocument document;
        ASSERT_TRUE(opens(document, "Skipped.HMpennyroll")) << locale;
        KLError error;
        ASSERT_TRUE(document.saveCore(path("SkippedSaved.HMpennyroll"), false, &error)) << locale;
        PRDocument saved;
        ASSERT_TRUE(opens(saved, "SkippedSaved.HMpennyroll")) << locale;
        for (const PRDocument* read : {&document, &saved}) {
            const PRTransactionList& got = read->checkingAccount().transactions();
            ASSERT_EQ(got.size(), qsizetype(std::size(rows))) << locale;
            for (qsizetype i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i]->date(), rows[i].day) << locale << " " << rows[i].date;
                EXPECT_EQ(got[i]->entryTime(), rows[i].expected) << locale << " " << rows[i].entry;
            }
        }
    }
}

// Slash dates with two-digit years are this century's, read month or day
// first as the locale takes them: a year-first reading needs the year's four
// digits, and "2/11/26" is never the year 2002.
TEST_F(RegisterFileDatesTest, TwoDigitYearsAreThisCenturysInEveryLocale) {
    WriteText(path("Short.HMpennyroll"),
              RegisterWithDates({{"2/11/26", "2/11/26 9:30:00"}, {"3/5/26", "-"}}, "2/1/25"));
    const DayIndex century = DayIndexForToday() / 10000 / 100 * 100;
    for (const char* locale : kLocales) {
        DateOrderLocale reader(locale);
        PRDocument document;
        ASSERT_TRUE(opens(document, "Short.HMpennyroll")) << locale;
        const bool monthFirst = LocaleDateOrder() == DateOrder::MonthDayYear;
        const PRTransactionList& rows = document.checkingAccount().transactions();
        ASSERT_EQ(rows.size(), 2) << locale;
        EXPECT_EQ(rows[0]->date(), (century + 26) * 10000 + (monthFirst ? 211 : 1102)) << locale;
        EXPECT_EQ(rows[0]->entryTime(), monthFirst ? StampOf(century + 26, 2, 11, 9, 30, 0)
                                                   : StampOf(century + 26, 11, 2, 9, 30, 0))
            << locale;
        EXPECT_EQ(rows[1]->date(), (century + 26) * 10000 + (monthFirst ? 305 : 503)) << locale;
        EXPECT_EQ(document.checkingAccount().lastStatementDate(),
                  (century + 25) * 10000 + (monthFirst ? 201 : 102))
            << locale;
    }
}

// The form this program writes, with no date, reads alike everywhere, also
// for years a typed date cannot have.
TEST_F(RegisterFileDatesTest, TheProgramsOwnFormReadsInEveryLocale) {
    WriteText(path("Own.HMpennyroll"), RegisterWithDates({{"18991231", "20261224 16:22:01"},
                                                          {"&lt;Unknown&gt;", "-"},
                                                          {"0", ""},
                                                          {"30010115", "18991231 23:59:59"}},
                                                         "20250228"));
    for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
        DateOrderLocale reader(locale);
        PRDocument document;
        ASSERT_TRUE(document.loadNativeFile(path("Own.HMpennyroll")))
            << locale << ": " << alerts_.messages().join(u' ').toStdString();
        const PRTransactionList& rows = document.checkingAccount().transactions();
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0]->date(), 18991231) << locale;
        EXPECT_EQ(rows[0]->entryTime(), StampOf(2026, 12, 24, 16, 22, 1)) << locale;
        EXPECT_EQ(rows[1]->date(), 0) << locale;
        EXPECT_EQ(rows[2]->date(), 0) << locale;
        EXPECT_EQ(rows[3]->date(), 30010115) << locale;
        EXPECT_EQ(document.checkingAccount().lastStatementDate(), 20250228) << locale;
    }
}

}  // namespace

namespace {

// Pasted rows read their slash dates in one order as a file does.
TEST(RegisterPastedDates, ReadInTheOneOrderThePasteAllows) {
    AlertRecorder alerts;
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>\n"
        "<trans><date>3/5/2026</date><amount>-100</amount></trans>\n"
        "<trans><date>2/13/2026</date><entry>2/13/2026 9:05:00</entry><amount>-200</amount></trans>\n"
        "</transactions>\n");
    for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
        DateOrderLocale reader(locale);
        PRDocument document;
        const PastedTransactions pasted = ReadPastedTransactions(xml, &document);
        ASSERT_TRUE(pasted.refusal.isNull()) << locale << " " << pasted.refusal.toStdString();
        ASSERT_EQ(pasted.transactions.size(), 2) << locale;
        EXPECT_EQ(pasted.transactions[0]->date(), 20260305) << locale;
        EXPECT_EQ(pasted.transactions[1]->date(), 20260213) << locale;
        EXPECT_EQ(pasted.transactions[1]->entryTime(), StampOf(2026, 2, 13, 9, 5, 0)) << locale;
    }
}

}  // namespace

namespace {

// Undo's snapshot of one account gives back every date the account held,
// also of years a typed date cannot have.
TEST(RegisterSnapshotDates, AnAccountSnapshotKeepsEveryDate) {
    AlertRecorder alerts;
    DateOrderLocale locale("de_DE");
    PRAccount account;
    account.setTransactions({MakeRow(-100, 30010115, "Far"), MakeRow(-200, 18991231, "Early")});
    account.setLastStatementDate(18991231);
    PRDocument document;
    const std::unique_ptr<PRAccount> back = PRAccount::fromArchive(account.archive(true), &document);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->transactions().size(), 2);
    EXPECT_EQ(back->transactions()[0]->date(), 30010115);
    EXPECT_EQ(back->transactions()[1]->date(), 18991231);
    EXPECT_EQ(back->lastStatementDate(), 18991231);
}

}  // namespace
