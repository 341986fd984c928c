/*
 * Drives PRDocument and PRAccount through real files in a temporary folder and checks what they
 * write, read and refuse. Most tests open the household fixture or a text built in place, act on
 * the document, then compare its fields, the file left on disk or the alerts raised. The fixture
 * class holds what the tests share: the alert recorder, the folder, and the global list of custom
 * type names, which it sets before a test and puts back after it. Many tests go round in a circle,
 * writing a document, reading it into a second one and comparing, so reader and writer have to
 * agree. The refusal tests also check that nothing of a bad file reaches the document and that one
 * alert tells the reason.
 */
#include "foundation/files/whole_file_reading.h"
#include "foundation/log_files/logger.h"
#include "foundation/logging/log_entry.h"
#include "platform/files/file_stamp.h"
#include "register/file/register_pasteboard.h"
#include "register/file/register_xml.h"
#include "register/model/register_document.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qt_printers.h"
#include "tests/support/replaced_files.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <random>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

// A file that can't be opened gives a null string, which compares equal to the text of an empty
// file. Callers therefore check for known text or a line count, and a missing file fails them as a
// wrong one would.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// A failed open is a fatal failure, but ASSERT_TRUE in a helper returns only from the helper, so
// the calling test runs on. The bytes are flushed when `file` is destroyed on return, and a
// document may open the path right after the call.
void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The lines of a file text without those that name the writing program and
// computer, which every save writes anew.
QStringList LinesWithoutVersions(const QString& text) {
    // Two texts compare equal when they differ only in the lines that start with app_ver or
    // sys_ver, so a fixture written elsewhere can be compared with a fresh save. All else counts,
    // order and indentation included.
    QStringList lines = text.split(u'\n');
    // Trimming is for the test alone, since these elements stand indented in the file. The lines
    // that stay keep their leading tabs.
    lines.removeIf([](const QString& line) {
        return line.trimmed().startsWith(u"<app_ver") || line.trimmed().startsWith(u"<sys_ver");
    });
    return lines;
}

// Documents reach the recorder and the type names without being handed them, so both are state
// that all the documents of a test share. A test that opens several bad files has to clear
// `alerts_` itself between them.
class RegisterFileTest : public ::testing::Test {
  protected:
    // The old names are saved before anything here can fail: GoogleTest runs TearDown even after a
    // fatal failure in SetUp, and it would otherwise put back an empty list.
    void SetUp() override {
        savedNames_ = g_typeNames;
        // The household register has a row of type "cash". With this one name set it reads as
        // kTypeFirstCustom; with no such name it would read as kTypeCredit, as the last test
        // shows.
        SetCustomTypeNames({QStringLiteral("cash")});
        ASSERT_TRUE(folder_.isValid());
    }
    void TearDown() override { g_typeNames = savedNames_; }

    QString path(const QString& name) const { return folder_.filePath(name); }

    // A file holding the text, opened into a new document.
    bool openText(PRDocument& document, const QString& text,
                  const QString& name = QStringLiteral("Test.HMpennyroll")) {
        // The text goes through a real file, so encoding and decoding are tested with the parser.
        // The file stays in the folder under the same default name, and the next call in the test
        // replaces it.
        WriteText(path(name), text);
        return document.loadNativeFile(path(name));
    }

    // Alerts pile up over a whole test. Checks of the exact count need a fresh or cleared list,
    // while tests that raise several in a row look at the last one.
    AlertRecorder alerts_;
    QTemporaryDir folder_;

  private:
    // Holds the names that were set before the test, from SetUp to TearDown.
    decltype(g_typeNames) savedNames_;
};

// Many figures below come from this fixture: 15 checking and 4 savings rows, the balance 312152,
// the order of names and the places where its text is cut. A change to its rows means working out
// those figures again.
const QString kHousehold = QStringLiteral("household.HMpennyroll");

// --- The hand-written register

TEST_F(RegisterFileTest, TheHouseholdRegisterOpensWithBothAccountsAndItsState) {
    // Amounts are whole cents, so the balance 312152 is $3,121.52, and dates are numbers of the
    // form yyyymmdd, so 20230331 is 31 March 2023.
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(testing_support::FixturePath(kHousehold)))
        << alerts_.messages().join(u' ').toStdString();
    EXPECT_TRUE(alerts_.alerts.empty());
    EXPECT_EQ(document.filePath(), testing_support::FixturePath(kHousehold));

    const PRAccount& checking = document.checkingAccount();
    const PRAccount& savings = document.savingAccount();
    ASSERT_EQ(checking.transactions().size(), 15);
    ASSERT_EQ(savings.transactions().size(), 4);
    EXPECT_EQ(checking.balance(), 312152);
    EXPECT_EQ(checking.lastStatementBalance(), 23651);
    EXPECT_EQ(checking.lastStatementDate(), 20230331);
    EXPECT_EQ(savings.balance(), 1070125);
    EXPECT_EQ(savings.lastStatementDate(), 20230228);

    // The file was saved in the middle of a reconciliation, and the saved statement figures belong
    // to that state. They fit together: 24501 with the cleared amount of -850 gives 23651, the
    // last statement balance above.
    EXPECT_TRUE(document.reconciling());
    EXPECT_EQ(document.savedStatementBalance(), 24501);
    EXPECT_EQ(document.savedStatementDate(), 20230228);
    EXPECT_EQ(document.amountCleared(), -850);
    EXPECT_EQ(document.difference(), -850);
    EXPECT_EQ(document.currentColumn(), kColumnDate);
    EXPECT_TRUE(document.sortAscending());
    EXPECT_TRUE(document.showChangeDate());
    EXPECT_FALSE(document.showEntryDate());
    EXPECT_EQ(document.windowFrame(), QRectF(120, 80, 1100, 700));

    // Every type, in file order.
    const TransactionType types[] = {kTypeDeposit,  kTypeCheck, kTypeCheck,       kTypeAmex,     kTypeBillpay,
                                     kTypeTransfer, kTypeVisa,  kTypeMaster,      kTypeDiscover, kTypeCredit,
                                     kTypeDebit,    kTypeBlank, kTypeFirstCustom, kTypeDeposit,  kTypeDebit};
    // Rows are compared in the order of the file, before any sorting. Index 12 is the "cash" row,
    // which needs the custom name that SetUp installed.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(checking.transactions()[i]->type(), types[i]) << i;
    }
    // Row 2 bears check number 101, as another row does. The star is part of the shown text only:
    // checkNumber() still gives the plain 101.
    const PRTransaction& duplicate = *checking.transactions()[2];
    EXPECT_EQ(duplicate.checkNumber(), 101u);
    EXPECT_TRUE(duplicate.duplicate());
    EXPECT_EQ(duplicate.displayTextForColumn(kColumnNumber), QStringLiteral("101★"));
    // Times count seconds from the start of 2001 in UTC. From there to 6 January 2023 is 8040
    // days, or 694656000 seconds; 7:45:30 adds 27930, which makes 694683930.
    EXPECT_EQ(duplicate.entryTime(), 694683930u);  // 1/6/2023 7:45:30 UTC
    EXPECT_TRUE(checking.transactions()[3]->isHighlighted());
    EXPECT_TRUE(checking.transactions()[4]->tax());
    EXPECT_EQ(checking.transactions()[4]->memo(), QStringLiteral("rent"));
    // The memos come back with the plain characters "&", "<" and ">", which XML text has to escape
    // or may escape, so this checks the decoding as well.
    EXPECT_EQ(checking.transactions()[6]->memo(), QStringLiteral("gift for Sam & Alex"));
    EXPECT_EQ(checking.transactions()[9]->memo(), QStringLiteral("returned <damaged> kettle"));
    const PRTransaction& voided = *checking.transactions()[7];
    EXPECT_TRUE(voided.voided());
    EXPECT_EQ(voided.clearState(), kClearedNow);
    EXPECT_EQ(voided.originalClearState(), kClearedNow);
    // A row without a date has the date 0. It stands last in the file but comes first once the
    // rows are sorted by date.
    EXPECT_EQ(checking.transactions()[14]->date(), 0);
    // Rows that share a description share its text.
    EXPECT_EQ(checking.transactions()[3]->name()->constData(),
              checking.transactions()[6]->name()->constData());

    // The description list is sorted for completion.
    EXPECT_EQ(document.nameStrings().size(), 17);
    // Front and back are compared with the alphabetical ends of the list, which is not the order
    // of the rows: the row at the top of the register is not "Acme Books".
    EXPECT_EQ(document.nameStrings().front(), QStringLiteral("Acme Books"));
    EXPECT_EQ(document.nameStrings().back(), QStringLiteral("Transfer to savings"));
}

TEST_F(RegisterFileTest, SavingAnUneditedRegisterWritesTheSameText) {
    PRDocument document;
    // The fixture's own text is the expected result, so its layout, tabs and order of elements
    // must be just what the writer makes.
    const QString original = ReadText(testing_support::FixturePath(kHousehold));
    ASSERT_TRUE(document.loadNativeFile(testing_support::FixturePath(kHousehold)));
    const QString saved = document.archive(false);
    EXPECT_EQ(LinesWithoutVersions(saved), LinesWithoutVersions(original));
    EXPECT_TRUE(saved.startsWith(
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pennyroll version=\"1\" sub=\"1\">\n"));

    KLError error;
    // The save goes to the temporary folder, as the fixture itself must stay as it is for the
    // other tests.
    ASSERT_TRUE(document.saveCore(path(QStringLiteral("Copy.HMpennyroll")), false, &error));
    // The bytes are read raw and not through ReadText, because QString::fromUtf8 drops a leading
    // byte-order mark and the last check here would then have nothing to find.
    QFile file(path(QStringLiteral("Copy.HMpennyroll")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, saved.toUtf8());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
}

// Another program saves a new file over the register as soon as this one
// opens it for reading, as a copy on another display may.
TEST_F(RegisterFileTest, ASaveByAnotherProgramWhileTheRegisterIsReadIsNotTakenForTheVersionRead) {
    // The document must keep the stamp of the version it read, not of the one that lies at the
    // path afterwards. If it took the newer stamp, a later comparison would show no change and the
    // other program's save could be overwritten unnoticed.
    const QString target = path(QStringLiteral("Shared.HMpennyroll"));
    const QString theirs = path(QStringLiteral("Theirs.HMpennyroll"));
    {
        // Both files are saved, and this document is gone, before the watch is set. A save that
        // opened the target under the watch would raise the same event as the reading and start
        // the other program too early.
        PRDocument written;
        // Many rows make the reading take longer, which gives the rename time to land while it is
        // still under way.
        for (int i = 0; i < 20000; ++i) {
            written.checkingAccount().transactions().append(MakeRow(100 + i, 20240301, "Rent"));
        }
        KLError error;
        // Both files hold the same rows, so their contents can't tell which version was read. The
        // comparison at the end rests on the stamps alone.
        ASSERT_TRUE(written.saveCore(target, false, &error));
        ASSERT_TRUE(written.saveCore(theirs, false, &error));
    }
    // The watch is in place before the thread starts and before the document opens the file. The
    // kernel queues the event, so it isn't lost even if the thread reaches poll() after the open.
    const int watcher = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(inotify_add_watch(watcher, QFile::encodeName(target).constData(), IN_OPEN), 0);
    std::thread otherProgram([&] {
        // inotify needs a buffer that is aligned for the event and has room for one event with the
        // longest name; a read into a smaller one can fail with EINVAL.
        alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
        pollfd opened{watcher, POLLIN, 0};
        // The bound only keeps a broken reading from hanging the suite.
        if (poll(&opened, 1, 60000) == 1 && read(watcher, event, sizeof event) > 0) {
            ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(target).constData());
        }
    });

    // No ASSERT may stand between the start of the thread and join(): it would return from the
    // test with the thread still joinable, and destroying such a std::thread ends the program. The
    // result is kept and checked afterwards.
    PRDocument document;
    const bool loaded = document.loadNativeFile(target);
    // The join comes before the watcher is closed, as the thread still reads from it, and before
    // the checks below, which look at what the rename left.
    otherProgram.join();
    close(watcher);

    ASSERT_TRUE(loaded);
    // The rename takes "Theirs" away, so its absence proves that the thread acted. Without this
    // check the stamps might be compared with no second save having taken place.
    ASSERT_FALSE(QFile::exists(theirs)) << "the other program never saved";
    EXPECT_NE(document.fileStamp(), StampOfFile(target));
}

TEST_F(RegisterFileTest, RunningBalancesOfTheHouseholdRegister) {
    // Each balance is the one before it plus the row's amount, in order of date: -500, then
    // +250000 gives 249500, then -12000 gives 237500. The two equal figures of 21651 are the
    // voided row, whose $75.00 is not taken off.
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(testing_support::FixturePath(kHousehold)));
    // The rows must be sorted first. They come out of the file in another order, with the undated
    // fee last, and the running balance depends on the order.
    document.sortAllTransactions(true);
    const PRTransactionList& rows = document.checkingAccount().transactions();
    // By date: the undated fee first, the voided fuel row counting nothing.
    const Money balances[] = {-500,  249500, 237500, 233000, 224001, 74001, 24001, 21651,
                              21651, 19652,  21152,  15152,  14152,  12152, 312152};
    ASSERT_EQ(rows.size(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(rows[i]->balance(), balances[i]) << i << " " << rows[i]->name()->toStdString();
    }
    // The shown list carries the same balances once the reconciliation ends.
    document.setReconciling(false);
    ASSERT_TRUE(document.showBalance(false));
    // The balances are worked out again for the displayed list, which is a list apart from the
    // account's own. Its last row must reach the same total as the account.
    document.currentAccount().setBalancesInTransactions(document.displayTrans(), nullptr);
    EXPECT_EQ(document.displayTrans().back()->balance(), 312152);
}

// A row without a name shows as "(none)", so it can be told from a row whose name is empty.
QStringList NamesOf(const PRTransactionList& rows) {
    QStringList names;
    for (const PRTransactionRef& row : rows) {
        names.append(row->name().value_or(QStringLiteral("(none)")));
    }
    return names;
}

TEST_F(RegisterFileTest, SortOrdersOfTheHouseholdRegister) {
    // One document is sorted by one column after another, so each sort starts from the order the
    // last one left. The expected lists hold only if the order within equal keys doesn't depend on
    // where the rows stood before.
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(testing_support::FixturePath(kHousehold)));
    document.setReconciling(false);

    // Payments rise from the bank fee's $5.00. The three rows that bring money in have no payment;
    // they come after all the others and stand among themselves by date, not by amount.
    document.setCurrentColumn(kColumnPayment);
    document.sortTransactions();
    EXPECT_EQ(NamesOf(document.displayTrans()),
              (QStringList{"Bank fee", "Parking", "Streaming", "Farmers market", "Acme Books",
                           "Hardware Depot", "ATM", "Fuel Stop", "Acme Books", "Corner Grocer",
                           "Transfer to savings", "City Rent", "Opening deposit", "Refund", "Payroll"}));

    document.setCurrentColumn(kColumnDescription);
    // The direction is set apart from the column and stays until it is changed, which is why the
    // sort by number below sets it back to ascending.
    document.setSortAscending(false);
    document.sortTransactions();
    const QStringList byName = NamesOf(document.displayTrans());
    EXPECT_EQ(byName.mid(0, 3), (QStringList{"Transfer to savings", "Streaming", "Refund"}));
    EXPECT_EQ(byName.mid(13), (QStringList{"Acme Books", "Acme Books"}));
    // Equal names fall back to the date, reversed with the rest.
    EXPECT_EQ(document.displayTrans()[13]->date(), 20230302);

    // Check numbers come first, then the five rows that show nothing in this column, then the type
    // names in alphabetical order. The expected texts are those the user sees, star included.
    document.setCurrentColumn(kColumnNumber);
    document.setSortAscending(true);
    document.sortTransactions();
    QStringList numbers;
    for (const PRTransactionRef& row : document.displayTrans()) {
        numbers.append(row->displayTextForColumn(kColumnNumber));
    }
    EXPECT_EQ(numbers, (QStringList{"101", "101★", "", "", "", "", "", "amex", "billpay", "cash", "credit",
                                    "discover", "master", "transfer", "visa"}));
    // Debits and deposits by date within their code, the blank type by its empty name.
    EXPECT_EQ(document.displayTrans()[2]->name(), QStringLiteral("Bank fee"));
    EXPECT_EQ(document.displayTrans()[6]->name(), QStringLiteral("Parking"));

    // The direction is still ascending from the sort before. Reconciled rows come first in it and
    // those not cleared last.
    document.setCurrentColumn(kColumnCleared);
    document.sortTransactions();
    EXPECT_EQ(document.displayTrans().front()->clearState(), kReconciled);
    EXPECT_EQ(document.displayTrans().back()->clearState(), kNotCleared);
}

TEST_F(RegisterFileTest, ExportLinesOfTheHouseholdRegister) {
    // The export goes into the temporary folder, but the names of its files come from the
    // register's own file name without the extension, so "household" shows up in both.
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(testing_support::FixturePath(kHousehold)));
    ASSERT_TRUE(document.exportToFolder(folder_.path()));
    const QStringList checking = ReadText(path(QStringLiteral("household Checking.txt"))).split(u'\n');
    const QStringList savings = ReadText(path(QStringLiteral("household Savings.txt"))).split(u'\n');
    // Seventeen parts are the heading, 15 rows and the empty piece after the last line break; the
    // savings file has 1 + 4 + 1 = 6 in the same way.
    ASSERT_EQ(checking.size(), 17);
    ASSERT_EQ(savings.size(), 6);
    EXPECT_EQ(checking[0],
              QStringLiteral("Entry date\tChange date\tDate\t#\tDescription\tCleared\tPayment\tDeposit\t"
                             "Tax\tVoid\tMemo"));
    // Sorted by date: the undated fee first.
    EXPECT_EQ(checking[1], QStringLiteral("3/21/2023 8:00:00\t3/21/2023 8:00:00\t<Unknown>\t\tBank fee\t\t"
                                          "$5.00\t\t\t\tmonthly"));
    // This is the check with the repeated number: the star goes into the export, and its entry
    // time is the 694683930 seconds of the first test, written out.
    EXPECT_EQ(checking[4],
              QStringLiteral("1/6/2023 7:45:30\t1/6/2023 7:45:30\t01/05/2023\t101★\tHardware Depot\t✓\t"
                             "$45.00\t\t\t\t"));
    // The voided row shows "-" under Cleared although its state in the register is kClearedNow,
    // keeps its payment of $75.00 and has the mark under Void.
    EXPECT_EQ(checking[9],
              QStringLiteral("3/3/2023 19:30:00\t3/4/2023 10:00:00\t03/03/2023\tmaster\tFuel Stop\t-\t"
                             "$75.00\t\t\t✓\t"));
    EXPECT_EQ(savings[4],
              QStringLiteral("3/31/2023 23:59:59\t3/31/2023 23:59:59\t03/31/2023\t\tInterest\t\t\t$1.25\t"
                             "✓\t\t"));
    EXPECT_TRUE(checking[16].isEmpty());
}

TEST_F(RegisterFileTest, ArchivingOldYearsSplitsTheHouseholdRegister) {
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(testing_support::FixturePath(kHousehold)));
    // One range is passed to both accounts and widened by each, so it covers the whole register:
    // start 2021 and length 3 mean 2021 to 2023. The undated row, with its date of 0, doesn't pull
    // the start down.
    YearRange years;
    document.checkingAccount().updateTransactionRange(&years);
    document.savingAccount().updateTransactionRange(&years);
    EXPECT_EQ(years.location, 2021);
    EXPECT_EQ(years.length, 3);

    const QString archivePath = path(QStringLiteral("household 2021.HMpennyroll"));
    // The year is the last one to go: rows up to the end of 2022 move to the archive. Two leave
    // each account, so 15 becomes 13 and 4 becomes 2.
    ASSERT_TRUE(document.archiveToFile(archivePath, 2022));
    EXPECT_EQ(document.checkingAccount().transactions().size(), 13);
    EXPECT_EQ(document.savingAccount().transactions().size(), 2);
    // The balance stays at 312152 although rows have left, so after archiving it is no longer the
    // sum of the rows that remain.
    EXPECT_EQ(document.checkingAccount().balance(), 312152);
    EXPECT_EQ(document.checkingAccount().transactions().front()->date(), 20230105);

    PRDocument archive;
    ASSERT_TRUE(archive.loadNativeFile(archivePath));
    // The archive is a register of its own: the reconciliation under way and the window's place
    // stay with the document it came from.
    EXPECT_FALSE(archive.reconciling());
    EXPECT_EQ(archive.windowFrame(), QRectF());
    ASSERT_EQ(archive.checkingAccount().transactions().size(), 2);
    // The undated fee counts as old and goes along. With it the archive's balance is its own sum:
    // -500 + 250000 = 249500.
    EXPECT_EQ(NamesOf(archive.checkingAccount().transactions()),
              (QStringList{"Bank fee", "Opening deposit"}));
    EXPECT_EQ(archive.checkingAccount().balance(), 249500);
    ASSERT_EQ(archive.savingAccount().transactions().size(), 2);
    EXPECT_EQ(archive.savingAccount().balance(), 1020000);
    EXPECT_EQ(archive.savingAccount().lastStatementBalance(), 0);
    // Only the archive itself is left in the folder, with no temporary or backup file beside it.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(RegisterFileTest, AFailedArchiveKeepsEveryRow) {
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(testing_support::FixturePath(kHousehold)));
    // A folder that isn't empty stands at the archive's path. A file can't be renamed over it, so
    // the archive fails whoever runs the test, root included.
    const QString existing = path(QStringLiteral("Folder.HMpennyroll"));
    ASSERT_TRUE(QDir().mkpath(existing + QStringLiteral("/inside")));
    EXPECT_FALSE(document.archiveToFile(existing, 2022));
    ASSERT_EQ(alerts_.messages(), QStringList{QStringLiteral("Archive failed.")});
    EXPECT_TRUE(alerts_.alerts[0].moreInfo.startsWith(
        QStringLiteral("I can't archive old transactions to \"%1\". ").arg(existing)));
    // Archiving takes rows out of the register, so a failure must leave them all in place, or they
    // would be in neither file. The folder in the way must also be as it was, with no half-made
    // file next to it.
    EXPECT_EQ(document.checkingAccount().transactions().size(), 15);
    EXPECT_EQ(document.savingAccount().transactions().size(), 4);
    EXPECT_TRUE(QDir(existing + QStringLiteral("/inside")).exists());
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(RegisterFileTest, ExportingWithoutSavingsRemovesAnOldSavingsExport) {
    PRDocument document;
    // The document needs only a path here, not a file: the export takes the name "Home" from it.
    document.setFilePath(path(QStringLiteral("Home.HMpennyroll")));
    document.checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});
    // An old savings export would look as if it belonged to the new checking export. As this
    // register has no savings rows, the file must go when the export succeeds.
    WriteText(path(QStringLiteral("Home Savings.txt")), QStringLiteral("old"));
    ASSERT_TRUE(document.exportToFolder(folder_.path()));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Home Checking.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Home Savings.txt"))));

    // With no rows in either account there is nothing to export and the folder doesn't matter.
    // Once there is one savings row the same call gets as far as the missing folder and fails with
    // another alert.
    PRDocument untitled;
    EXPECT_FALSE(untitled.exportToFolder(folder_.path()));
    EXPECT_EQ(alerts_.alerts.back().moreInfo,
              QStringLiteral("I can't export the document. There are no transactions."));
    untitled.savingAccount().setTransactions({MakeRow(5)});
    EXPECT_FALSE(untitled.exportToFolder(path(QStringLiteral("missing"))));
    EXPECT_EQ(alerts_.alerts.back().message, QStringLiteral("Export failed."));
    EXPECT_TRUE(alerts_.alerts.back().moreInfo.startsWith(
        QStringLiteral("I can't export the document to \"%1\". ").arg(path(QStringLiteral("missing")))));
    // A document that has no path exports under the name "Untitled", and one savings row is enough
    // to write a savings file.
    ASSERT_TRUE(untitled.exportToFolder(folder_.path()));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Untitled Savings.txt"))));
}

// A disk that can't take the new checking export (as one that is full)
// fails the export with the reason, and neither older export goes.
TEST_F(RegisterFileTest, AnExportTheDiskCantTakeLeavesBothOlderExports) {
    // Both accounts have rows and both have an older export, so a failure that came after one file
    // was replaced or removed would show in the checks at the end.
    PRDocument document;
    document.setFilePath(path(QStringLiteral("Home.HMpennyroll")));
    document.checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});
    document.savingAccount().setTransactions({MakeRow(700, 20240302, "Interest", kTypeDeposit)});
    WriteText(path(QStringLiteral("Home Checking.txt")), QStringLiteral("old checking"));
    WriteText(path(QStringLiteral("Home Savings.txt")), QStringLiteral("old savings"));
    // Starts as true, so that the false checked below can come only from the export.
    bool exported = true;
    {
        // Sixteen bytes are less than the heading line alone, so the first new file can't be
        // written whole. The limit ends with this block, before the test reads files again or
        // reports its results.
        const testing_support::FileSizeLimit full(16);
        exported = document.exportToFolder(folder_.path());
    }
    EXPECT_FALSE(exported);
    ASSERT_EQ(alerts_.messages(), QStringList{QStringLiteral("Export failed.")});
    // The alert holds the system's own text for EFBIG with a full stop added, so the reason of the
    // failed write has come through to the user unchanged.
    EXPECT_EQ(alerts_.alerts[0].moreInfo, QStringLiteral("I can't export the document to \"%1\". %2.")
                                              .arg(folder_.path(), QString::fromLocal8Bit(strerror(EFBIG))));
    EXPECT_EQ(ReadText(path(QStringLiteral("Home Checking.txt"))), QStringLiteral("old checking"));
    EXPECT_EQ(ReadText(path(QStringLiteral("Home Savings.txt"))), QStringLiteral("old savings"));
}

TEST_F(RegisterFileTest, ARegisterWithoutRowsLeavesOlderExportsAlone) {
    // This is the other side of removing an outdated savings export: a register with no rows at
    // all is refused before either file is touched.
    PRDocument document;
    document.setFilePath(path(QStringLiteral("Home.HMpennyroll")));
    WriteText(path(QStringLiteral("Home Checking.txt")), QStringLiteral("old checking"));
    WriteText(path(QStringLiteral("Home Savings.txt")), QStringLiteral("old savings"));
    EXPECT_FALSE(document.exportToFolder(folder_.path()));
    EXPECT_EQ(alerts_.alerts.back().moreInfo,
              QStringLiteral("I can't export the document. There are no transactions."));
    EXPECT_EQ(ReadText(path(QStringLiteral("Home Checking.txt"))), QStringLiteral("old checking"));
    EXPECT_EQ(ReadText(path(QStringLiteral("Home Savings.txt"))), QStringLiteral("old savings"));
}

// --- Opening files that cannot be read

struct RefusedFile {
    // The whole text of the file, as UTF-8.
    const char* text;
    // Compared with the beginning of the alert's text only, as some reasons go on with details
    // from the parser.
    const char* moreInfo;  // "%1" is the file name
};

TEST_F(RegisterFileTest, FilesThatCannotBeReadAreRefusedWithTheirReason) {
    const QString body = QStringLiteral("\t<accounts>\n\t</accounts>\n</pennyroll>\n");
    // The cases get deeper into the file one by one: no bytes, no markup, a wrong root, a root
    // without a version, a later version, an early end, stray text, a closing tag that doesn't
    // match, and last a row that refers to description 3 where only 0 is listed.
    const RefusedFile cases[] = {
        {"", "I can't read the file \"%1\". The file is empty."},
        {"just some text", "I can't read the file \"%1\". The file is incomplete or damaged."},
        {"<?xml version=\"1.0\"?>\n<other version=\"1\">\n</other>\n",
         "I can't read the file \"%1\". It is not a Pennyroll file."},
        {"<?xml version=\"1.0\"?>\n<pennyroll sub=\"1\">\n</pennyroll>\n",
         "I can't read the file \"%1\". It is not a Pennyroll file."},
        {"<?xml version=\"1.0\"?>\n<pennyroll version=\"2\" sub=\"1\">\n</pennyroll>\n",
         "I can't read the file \"%1\". It was created by a later version of Varnik Pennyroll."},
        {"<?xml version=\"1.0\"?>\n<pennyroll version=\"1\" sub=\"1\">\n\t<accounts>\n\t\t<account "
         "type=\"checking\">\n"
         "\t\t\t<balance>5</balance>\n",
         "I can't read the file \"%1\". The file is incomplete or damaged. It ends before the register "
         "does."},
        {"<?xml version=\"1.0\"?>\n<pennyroll version=\"1\" sub=\"1\">\n\t<accounts>\n\t\t<account "
         "type=\"checking\">\n"
         "\t\t\t<balance>5</balance>\n\t\t\tgarbage\n\t\t</account>\n\t</accounts>\n</pennyroll>\n",
         "I can't read the file \"%1\". The file is incomplete or damaged."},
        {"<?xml version=\"1.0\"?>\n<pennyroll version=\"1\" sub=\"1\">\n\t<accounts>\n\t\t<accoxnt "
         "type=\"checking\">\n"
         "\t\t\t<balance>5</balance>\n\t\t</account>\n\t</accounts>\n</pennyroll>\n",
         "I can't read the file \"%1\". The file is incomplete or damaged. The element \"accoxnt\" is closed "
         "as "
         "\"account\"."},
        {"<?xml version=\"1.0\"?>\n<pennyroll version=\"1\" sub=\"1\">\n\t<descriptions>\n\t\t<desc "
         "seq=\"0\">A</desc>\n"
         "\t</descriptions>\n\t<accounts>\n\t\t<account "
         "type=\"checking\">\n\t\t\t<transactions>\n\t\t\t\t<trans>\n"
         "\t\t\t\t\t<amount>5</amount>\n\t\t\t\t\t<desc>3</desc>\n\t\t\t\t</trans>\n\t\t\t</transactions>\n"
         "\t\t</account>\n\t</accounts>\n</pennyroll>\n",
         "I can't read the file \"%1\". A transaction refers to a description or memo the file does not "
         "hold."},
    };
    for (const RefusedFile& c : cases) {
        alerts_.alerts.clear();
        PRDocument document;
        // The document is filled before the bad file is opened, so the checks at the end can tell
        // "left alone" from "emptied" and "partly loaded". A new column is set as well, since it
        // is read from the file too.
        document.checkingAccount().setTransactions({MakeRow(-100, 20240301, "Kept")});
        document.checkingAccount().setBalance(-100);
        document.setCurrentColumn(kColumnMemo);
        EXPECT_FALSE(openText(document, QString::fromUtf8(c.text))) << c.text;
        ASSERT_EQ(alerts_.alerts.size(), 1u) << c.text;
        EXPECT_EQ(alerts_.alerts[0].message, QStringLiteral("Can't open file."));
        EXPECT_TRUE(alerts_.alerts[0].moreInfo.startsWith(
            QString::fromUtf8(c.moreInfo).arg(QStringLiteral("Test.HMpennyroll"))))
            << c.text << " gave " << alerts_.alerts[0].moreInfo.toStdString();
        // Nothing of a refused file reaches the document.
        ASSERT_EQ(document.checkingAccount().transactions().size(), 1) << c.text;
        EXPECT_EQ(document.checkingAccount().transactions()[0]->name(), QStringLiteral("Kept"));
        EXPECT_EQ(document.checkingAccount().balance(), -100);
        EXPECT_EQ(document.currentColumn(), kColumnMemo);
        // The document had no path before, and a refused file must not give it one: a later save
        // would otherwise go over the file that couldn't be read.
        EXPECT_TRUE(document.filePath().isEmpty());
    }
    (void)body;
}

// A folder is refused with the system's reason, ending as every reason ends.
TEST_F(RegisterFileTest, AFolderIsRefusedWithTheSystemsReasonAsASentence) {
    // Its name ends as a register's does, so the refusal comes from what it is and not from its
    // name.
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("dir.HMpennyroll"))));
    PRDocument document;
    EXPECT_FALSE(document.loadNativeFile(path(QStringLiteral("dir.HMpennyroll"))));
    ASSERT_EQ(alerts_.alerts.size(), 1u);
    EXPECT_EQ(alerts_.alerts[0].moreInfo,
              QStringLiteral("I can't read the file \"dir.HMpennyroll\". Is a directory."));
}

// A register cut short anywhere, as a copy that stopped early leaves it:
// the fixture ends inside the closing tag of "clear".
TEST_F(RegisterFileTest, ACutShortFileSaysItIsIncompleteOrDamaged) {
    PRDocument fixture;
    EXPECT_FALSE(fixture.loadNativeFile(
        testing_support::FixturePath(QStringLiteral("damaged/truncated.HMpennyroll"))));
    ASSERT_EQ(alerts_.alerts.size(), 1u);
    EXPECT_EQ(alerts_.alerts[0].moreInfo.toStdString(),
              "I can't read the file \"truncated.HMpennyroll\". The file is incomplete or damaged. It ends "
              "before the register does.");

    // The cuts are made from the text of a file that opens, so the missing end is all that is
    // wrong with it. Each string is searched from the start, and the text stops just before its
    // first match: "ntry>20230302" leaves "<e" at the end.
    const QString whole = ReadText(testing_support::FixturePath(kHousehold));
    const struct {
        const char* where;
        QString cutBefore;
    } cuts[] = {
        {"in a tag's name", QStringLiteral("ntry>20230302")},
        {"in an element's text", QStringLiteral("0302</date>")},
        {"between two elements", QStringLiteral("<trans>\n\t\t\t\t\t<date>20230302")},
        {"in an attribute", QStringLiteral("hecking\"")},
        {"in the XML declaration", QStringLiteral("1.0\"")},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.where);
        const qsizetype at = whole.indexOf(cut.cutBefore);
        // Stops the test if the fixture no longer holds the string. indexOf would then give -1,
        // which is no length that first() may be called with.
        ASSERT_GT(at, 0);
        alerts_.alerts.clear();
        PRDocument document;
        EXPECT_FALSE(openText(document, whole.first(at)));
        ASSERT_EQ(alerts_.alerts.size(), 1u);
        // Only the beginning is compared: where the text stops decides whether a further sentence
        // follows.
        EXPECT_TRUE(alerts_.alerts[0].moreInfo.startsWith(
            QStringLiteral("I can't read the file \"Test.HMpennyroll\". The file is incomplete or damaged.")))
            << alerts_.alerts[0].moreInfo.toStdString();
    }
}

// RecordLog is a plain function with no object of its own, so the messages it gets are kept here.
// The test empties the list before each load.
QStringList g_logged;

void RecordLog(const QString& message) {
    g_logged.append(message);
}

// A saved register cut at lengths a copy that stopped early leaves: each cut
// says the file is damaged (or empty) in whole sentences, and the log names
// the file and the reason once.
TEST_F(RegisterFileTest, EveryCutOfASavedRegisterIsNamedDamagedAndLogged) {
    // The file is read as bytes, not as text, because the cuts are counted in bytes.
    QFile fixture(testing_support::FixturePath(kHousehold));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray whole = fixture.readAll();
    // The length of the declaration with its line break, so the cut falls exactly between two
    // lines.
    const qsizetype declaration = whole.indexOf('\n') + 1;
    const qsizetype root = whole.indexOf("<pennyroll");
    ASSERT_GT(root, 0);
    // The offsets are counted from the root's first character: root + 5 leaves "<penn", and root +
    // 14 leaves "<pennyroll ver", which is inside the name of the first attribute.
    const struct {
        const char* where;
        qsizetype length;
        // True where the alert must be exactly the damaged text plus the sentence on the early
        // end. Where it is false, and the file isn't empty, only the beginning is fixed and the
        // parser may add its own detail.
        bool endsBeforeTheRegister;
    } cuts[] = {
        {"nothing", 0, false},
        {"one byte", 1, false},
        {"the declaration", declaration, true},
        {"inside the root's name", root + 5, true},
        {"inside the root's attributes", root + 14, false},
        {"half", whole.size() / 2, false},
        {"inside the last closing tag", whole.size() - 5, true},
        {"all but the last bytes", whole.size() - 3, true},
    };
    const QString name = QStringLiteral("Cut.HMpennyroll");
    const QString damaged =
        QStringLiteral("I can't read the file \"%1\". The file is incomplete or damaged.").arg(name);
    // Replaces the log's destination for the length of the loop and keeps the former one, which is
    // put back after it.
    const LogSink previous = SetLogSink(RecordLog);
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.where);
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(whole.first(cut.length));
        // Closed before the load, since the bytes may still be in QFile's buffer until then and
        // the document opens the path on its own.
        file.close();
        alerts_.alerts.clear();
        g_logged.clear();
        PRDocument document;

        EXPECT_FALSE(document.loadNativeFile(path(name)));

        ASSERT_EQ(alerts_.alerts.size(), 1u);
        const QString said = alerts_.alerts[0].moreInfo;
        if (cut.length == 0) {
            EXPECT_EQ(said, QStringLiteral("I can't read the file \"%1\". The file is empty.").arg(name));
        } else if (cut.endsBeforeTheRegister) {
            EXPECT_EQ(said.toStdString(),
                      (damaged + QStringLiteral(" It ends before the register does.")).toStdString());
        } else {
            EXPECT_TRUE(said.startsWith(damaged)) << said.toStdString();
        }
        EXPECT_TRUE(said.endsWith(u'.')) << said.toStdString();
        // A number in hexadecimal would be an error code shown to the user in place of words.
        EXPECT_FALSE(said.contains(u"0x")) << said.toStdString();
        ASSERT_EQ(g_logged.size(), 1) << g_logged.join(u'\n').toStdString();
        EXPECT_TRUE(g_logged[0].contains(path(name))) << g_logged[0].toStdString();
        // The reason starts after the quotation mark, full stop and space that end the file's
        // name, three characters that the slice skips. The alert names the file alone while the
        // log has its full path, so only the reason can be compared.
        EXPECT_TRUE(g_logged[0].contains(said.sliced(said.indexOf(u"\". ") + 3)))
            << g_logged[0].toStdString();
    }
    // The sink outlasts the test, so the former one goes back for the tests that follow.
    SetLogSink(previous);
}

TEST_F(RegisterFileTest, AMissingFileGivesTheSystemsReason) {
    // The file is missing from a folder that exists, so the system's reason is the one for the
    // file itself. The alert gives the file's name without its folder.
    PRDocument document;
    EXPECT_FALSE(document.loadNativeFile(path(QStringLiteral("Nowhere.HMpennyroll"))));
    ASSERT_EQ(alerts_.alerts.size(), 1u);
    EXPECT_EQ(alerts_.alerts[0].moreInfo,
              QStringLiteral("I can't read the file \"Nowhere.HMpennyroll\". No such file or directory."));
}

TEST_F(RegisterFileTest, OlderAndUnusualHeadersThatAreAccepted) {
    // Accepted are another name for the root, a version written as the number 1E0, which equals 1,
    // and a comment before a root that closes itself and has no sub-version.
    const char* accepted[] = {
        "<?xml version=\"1.0\"?>\n<tuppix version=\"1\" sub=\"1\">\n</tuppix>\n",
        "<?xml version=\"1.0\"?>\n<pennyroll version=\"1E0\" sub=\"1\">\n</pennyroll>\n",
        "<?xml version=\"1.0\"?>\n<!-- a note -->\n<pennyroll version=\"1\"/>\n",
    };
    for (const char* text : accepted) {
        PRDocument document;
        EXPECT_TRUE(openText(document, QString::fromUtf8(text))) << text;
    }
    EXPECT_TRUE(alerts_.alerts.empty());

    // Without a sub-version the stored frame held the title bar too.
    PRDocument old;
    ASSERT_TRUE(openText(
        old, QStringLiteral("<?xml version=\"1.0\"?>\n<pennyroll version=\"1\">\n\t<attributes>\n"
                            "\t\t<frame>{{10, 20}, {800, 670}}</frame>\n\t\t<columns>\n"
                            "\t\t\t<column>\n\t\t\t\t<width>5</width>\n\t\t\t</column>\n"
                            "\t\t</columns>\n\t\t<colId>4</colId>\n\t</attributes>\n</pennyroll>\n")));
    // The height falls from 670 to 600, by 70, while the corner and the width stay as written.
    EXPECT_EQ(old.windowFrame(), QRectF(10, 20, 800, 600));
    EXPECT_EQ(old.currentColumn(), kColumnDescription);
    // The text says nothing of the sort order, and that reads as descending. A new document's own
    // setting doesn't decide it.
    EXPECT_FALSE(old.sortAscending());
}

// --- The written form

TEST_F(RegisterFileTest, AnEmptyRegisterWritesEmptyListsAndReadsBack) {
    PRDocument document;
    // A transaction with nothing filled in is left out by the writer. The saved list is therefore
    // empty, though the account holds one row.
    document.checkingAccount().setTransactions({std::make_shared<PRTransaction>()});
    const QString text = document.archive(false);
    EXPECT_TRUE(text.contains(u"\t<descriptions></descriptions>\n\t<memos></memos>\n"));
    EXPECT_TRUE(text.contains(u"\t\t\t<transactions></transactions>\n"));
    EXPECT_TRUE(text.contains(u"\t\t\t<date>0</date>\n"));
    EXPECT_TRUE(text.contains(u"\t\t<frame>{{0, 0}, {0, 0}}</frame>\n"));
    PRDocument reread;
    ASSERT_TRUE(openText(reread, text));
    EXPECT_TRUE(reread.checkingAccount().transactions().isEmpty());
    // Writing what was read gives the same text, version lines included, as both texts come from
    // the same program on the same computer.
    EXPECT_EQ(reread.archive(false), text);
}

TEST_F(RegisterFileTest, SharedDescriptionsAreWrittenOnceAndLargeNumbersWhole) {
    PRDocument document;
    // Odd rows go to savings and even ones to checking, 15 each. The single description in the
    // text shows that the two accounts share one list, to which each row refers by its place, 0.
    for (int i = 0; i < 30; ++i) {
        PRAccount& account = i % 2 ? document.savingAccount() : document.checkingAccount();
        account.transactions().append(MakeRow(-100 - i, 20240301, "Acme"));
    }
    // These values don't fit in 32 bits: the amount is 220000000100 cents and the check number
    // 9876543210, where an unsigned 32-bit number ends at 4294967295. A step through a narrower
    // type on the way out or back would show.
    PRTransactionRef big = MakeRow(2200000001LL * 100, 20240302, "Big", kTypeCheck);
    big->setCheckNumber(9876543210ULL);
    document.checkingAccount().transactions().append(big);
    document.checkingAccount().setBalance(-5000000000000LL);
    const QString text = document.archive(false);
    EXPECT_EQ(text.count(u"Acme"), 1);
    EXPECT_EQ(text.count(u"<desc>0</desc>"), 30);
    EXPECT_TRUE(text.contains(u"<amount>220000000100</amount>"));
    EXPECT_TRUE(text.contains(u"<check>9876543210</check>"));
    EXPECT_TRUE(text.contains(u"<balance>-5000000000000</balance>"));

    PRDocument reread;
    ASSERT_TRUE(openText(reread, text));
    const PRTransaction& row = *reread.checkingAccount().transactions().back();
    EXPECT_EQ(row.amount(), 220000000100LL);
    EXPECT_EQ(row.checkNumber(), 9876543210ULL);
    EXPECT_EQ(reread.checkingAccount().balance(), -5000000000000LL);
}

TEST_F(RegisterFileTest, AReconciliationSurvivesSavingAndCancellingItRestoresTheOldStates) {
    PRDocument document;
    // The second row has neither a name nor a tick before the reconciliation, so its original
    // state is the plainest one, which a writer might easily leave out.
    document.checkingAccount().setTransactions({MakeRow(-100, 20240301, "A"), MakeRow(-200, 20240302)});
    document.checkingAccount().transactions()[0]->setClearState(kReconciled);
    document.checkingAccount().setLastStatementBalance(700);
    document.checkingAccount().setLastStatementDate(20240229);
    // The order matters. What was set above becomes the original states and the saved statement
    // figures at this call; the changes below are made during the reconciliation and are what
    // cancelling has to undo.
    document.setReconciling(true);
    document.checkingAccount().transactions()[0]->setClearState(kNotCleared);
    document.checkingAccount().transactions()[1]->setClearState(kClearedNow);
    document.updateClearedAmount(-200);
    document.setDifference(-300);

    PRDocument reread;
    ASSERT_TRUE(openText(reread, document.archive(false)));
    EXPECT_TRUE(reread.reconciling());
    EXPECT_EQ(reread.savedStatementBalance(), 700);
    EXPECT_EQ(reread.savedStatementDate(), 20240229);
    EXPECT_EQ(reread.amountCleared(), -200);
    EXPECT_EQ(reread.difference(), -300);
    // The reread document cancels, not the first one, so the original states can only have come
    // from the file: row 0 goes back from not cleared to reconciled.
    reread.checkingAccount().resetTransactionStates();
    EXPECT_EQ(reread.checkingAccount().transactions()[0]->clearState(), kReconciled);
    // The nameless row keeps its original state too.
    EXPECT_EQ(reread.checkingAccount().transactions()[1]->clearState(), kNotCleared);

    // Outside a reconciliation the old states are not written.
    document.setReconciling(false);
    EXPECT_FALSE(document.archive(false).contains(u"oldClear"));
    // The snapshot form keeps the old states even outside a reconciliation, unlike the form for
    // files.
    EXPECT_TRUE(document.archive(true).contains(u"<oldClear>2</oldClear>"));
}

// --- Snapshots and the pasteboard

TEST_F(RegisterFileTest, AccountSnapshotsCarryTheirTextsAndSelection) {
    PRDocument document;
    PRAccount& checking = document.checkingAccount();
    // The second row tests the empty cases: no name, a memo that is present but empty, and the
    // blank type. An empty memo must come back as empty and not as missing, so it is written as an
    // element without content.
    checking.setTransactions(
        {MakeRow(-100, 20240301, "Acme & Sons"), MakeRow(200, 20240302, nullptr, kTypeBlank)});
    checking.transactions()[1]->setMemo(QStringLiteral(""));
    checking.transactions()[1]->setSelected(true);
    checking.setBalance(100);
    const QString snapshot = checking.archive(true);
    EXPECT_TRUE(
        snapshot.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<account type=\"checking\">\n"));
    // A snapshot has each text inside its row and not a number pointing into a list, so an account
    // can be read back without the document's lists of descriptions and memos.
    EXPECT_TRUE(snapshot.contains(u"<description>Acme &amp; Sons</description>"));
    EXPECT_TRUE(snapshot.contains(u"<memorandum/>"));
    EXPECT_TRUE(snapshot.contains(u"<type/>"));
    EXPECT_TRUE(snapshot.contains(u"<selected>1</selected>"));

    // The steps a reader takes are done by hand here: install the decoder, create it, and move to
    // the first tag. initWithXml expects the decoder to stand on the account element already.
    register_xml::InstallPennyrollDecoder();
    std::unique_ptr<KLXmlDecoder> decoder = KLXmlDecoder::create(snapshot);
    ASSERT_TRUE(decoder && decoder->getNextTag());
    ASSERT_EQ(decoder->key(), kKeyAccount);
    std::unique_ptr<PRAccount> account = PRAccount::initWithXml(*decoder, &document);
    ASSERT_EQ(account->transactions().size(), 2);
    EXPECT_EQ(account->balance(), 100);
    EXPECT_EQ(account->transactions()[0]->name(), QStringLiteral("Acme & Sons"));
    EXPECT_EQ(account->transactions()[1]->type(), kTypeBlank);
    EXPECT_EQ(account->transactions()[1]->memo(), QStringLiteral(""));
    // The selection isn't set on the row itself. It is put into the document's selectionForUndo,
    // which points to the very row object in the new account, so undo can select it once the
    // account is in place.
    EXPECT_FALSE(account->transactions()[1]->selected());
    ASSERT_EQ(document.selectionForUndo().size(), 1);
    EXPECT_EQ(document.selectionForUndo()[0], account->transactions()[1]);
}

TEST_F(RegisterFileTest, DocumentSnapshotsRestoreEverythingButTheDescriptionList) {
    PRDocument document;
    document.checkingAccount().setBalance(10000);
    const QString before = document.archive(true);
    // The window frame and the list of descriptions are not part of a snapshot, so undo can't move
    // the window or shorten the list used for completion.
    EXPECT_FALSE(before.contains(u"<frame>"));
    EXPECT_FALSE(before.contains(u"<descriptions>"));
    // The transfer adds a row to each account and changes the balances, and adds two descriptions.
    // Restoring takes back the rows and the balance of 10000, but the two descriptions stay.
    document.transfer(2500, true, 20240301);
    // Changed after the snapshot was taken and still changed after the restore, so undo doesn't
    // switch the account the user is looking at.
    document.setShowChecking(false);
    document.loadFromArchive(before);
    EXPECT_TRUE(document.checkingAccount().transactions().isEmpty());
    EXPECT_TRUE(document.savingAccount().transactions().isEmpty());
    EXPECT_EQ(document.checkingAccount().balance(), 10000);
    EXPECT_FALSE(document.showChecking());
    EXPECT_EQ(document.nameStrings().size(), 2);
    // A snapshot that cannot be read changes nothing.
    document.transfer(100, true, 20240302);
    // This snapshot ends inside the accounts element. The one row of the second transfer must
    // still be there, which shows that the old contents aren't cleared before the new ones have
    // been read whole.
    document.loadFromArchive(
        QStringLiteral("<?xml version=\"1.0\"?>\n<pennyroll version=\"1\">\n\t<accounts>\n"));
    EXPECT_EQ(document.checkingAccount().transactions().size(), 1);
}

TEST_F(RegisterFileTest, AnUneditedFileStaysTheSameOverTwoSaveAndOpenCycles) {
    // The first load may tidy the texts, so the first saved form needn't equal the fixture and
    // isn't compared with it. From that form on, opening and saving must change nothing.
    const QString untidy = testing_support::FixturePath(QStringLiteral("untidy_texts.HMpennyroll"));
    PRDocument first;
    ASSERT_TRUE(first.loadNativeFile(untidy)) << alerts_.messages().join(u' ').toStdString();
    EXPECT_TRUE(first.nameStrings().contains(QStringLiteral("Rent for May")));
    // The emoji are several code points that belong together, one pair joined by U+200D and one
    // making a flag. Tidying must not take out the joiner or split them.
    EXPECT_TRUE(first.nameStrings().contains(
        QStringLiteral("Coffee \U0001F469\u200D\U0001F4BB and \U0001F1E9\U0001F1EA flag")));
    QString saved = first.archive(false);
    for (int cycle = 0; cycle < 2; ++cycle) {
        PRDocument again;
        ASSERT_TRUE(openText(again, saved));
        const QString resaved = again.archive(false);
        EXPECT_EQ(LinesWithoutVersions(resaved), LinesWithoutVersions(saved)) << "cycle " << cycle;
        saved = resaved;
    }
}

TEST_F(RegisterFileTest, OverlongDescriptionsAndMemosAreCutWithANoteInTheLog) {
    // The logger keeps the file it opened for an earlier test: only what is
    // written from here on counts.
    const qint64 logged = QFileInfo(KLLogger::logFilePath()).size();
    // The cut falls inside a character outside the basic plane, which goes whole.
    const QString huge =
        QString(kMaxTextLength - 1, u'd') + QStringLiteral("\U0001F600") + QString(1000000, u'e');
    QString text = ReadText(testing_support::FixturePath(kHousehold));
    // The strings are replaced in the file's text, so the overlong ones come in through reading
    // and not through a setter. Should the fixture stop holding them, the checks for `kept` fail.
    text.replace(QStringLiteral("<desc seq=\"0\">Opening deposit</desc>"),
                 QStringLiteral("<desc seq=\"0\">%1</desc>").arg(huge));
    text.replace(QStringLiteral("<memo seq=\"0\">groceries</memo>"),
                 QStringLiteral("<memo seq=\"0\">%1</memo>").arg(huge));
    PRDocument document;
    ASSERT_TRUE(openText(document, text)) << alerts_.messages().join(u' ').toStdString();
    const QString kept(kMaxTextLength - 1, u'd');
    EXPECT_TRUE(document.nameStrings().contains(kept));
    EXPECT_TRUE(document.memoStrings().contains(kept));
    for (const PRTransactionRef& row : document.checkingAccount().transactions()) {
        EXPECT_LE(row->name().value_or(QString()).size(), kMaxTextLength);
        EXPECT_LE(row->memo().value_or(QString()).size(), kMaxTextLength);
    }
    QFile log(KLLogger::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    ASSERT_TRUE(log.seek(logged));
    // One description and one memo make the 2, and a single line tells of both. How many rows use
    // them doesn't matter, as each text is cut once in its list.
    EXPECT_TRUE(log.readAll().contains("2 descriptions or memos longer than 4096 characters were cut"));

    // Pasted rows have their texts inline and don't go through those lists, so the same limit, and
    // the same care for the emoji, is checked on that way too.
    PRTransactionRef row = MakeRow(-100, 20240301);
    row->setName(huge);
    row->setMemo(huge);
    const PastedTransactions pasted = ReadPastedTransactions(TransactionsPasteboardXml({row}), &document);
    ASSERT_EQ(pasted.transactions.size(), 1);
    EXPECT_EQ(pasted.transactions[0]->name(), kept);
    EXPECT_EQ(pasted.transactions[0]->memo(), kept);
}

TEST_F(RegisterFileTest, PasteboardHoldsInlineTransactionsAndTextLines) {
    PRDocument document;
    PRTransactionRef row = MakeRow(-1234, 20240301, "Acme", kTypeCheck);
    row->setCheckNumber(55);
    row->setVoided(true);
    row->setClearState(kReconciled);
    row->setModificationTime(700000000);
    PRTransactionRef deposit = MakeRow(500, 20240302, "Refund", kTypeDeposit);
    // The row made with an amount of 0 in the middle is left out of the XML, which has two rows
    // for three copied.
    const PRTransactionList copied = {row, MakeRow(0), deposit};
    const QString xml = TransactionsPasteboardXml(copied);
    EXPECT_TRUE(xml.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>\n\t<trans>\n"));
    EXPECT_EQ(xml.count(u"<trans>"), 2);
    const QStringList lines = TransactionsPasteboardText({row, deposit}).split(u'\n');
    // Two lines and the empty piece after the last line break; unlike an export, the text has no
    // heading. Ten tabs separate the same eleven columns.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].count(u'\t'), 10);
    EXPECT_TRUE(lines[1].contains(u"Refund"));

    const PastedTransactions pasted = ReadPastedTransactions(xml, &document);
    ASSERT_EQ(pasted.transactions.size(), 2);
    // Only the deposit counts: the check of -1234 is voided and adds nothing, so the sum is 500
    // and not -734.
    EXPECT_EQ(pasted.sum, 500);
    const PRTransaction& first = *pasted.transactions[0];
    EXPECT_EQ(first.amount(), -1234);
    EXPECT_EQ(first.checkNumber(), 55u);
    // The row was reconciled when copied. A pasted row is a new one that no statement has seen, so
    // its clear state starts afresh, while its void mark and its modification time are kept.
    EXPECT_EQ(first.clearState(), kNotCleared);
    EXPECT_TRUE(first.voided());
    EXPECT_EQ(first.modificationTime(), 700000000u);
    EXPECT_EQ(first.name(), QStringLiteral("Acme"));

    // What isn't a list of transactions gives no rows, be it text that isn't XML or a well-formed
    // snapshot of an account.
    EXPECT_TRUE(ReadPastedTransactions(QStringLiteral("plain text"), &document).transactions.isEmpty());
    EXPECT_TRUE(ReadPastedTransactions(PRAccount().archive(true), &document).transactions.isEmpty());
}

// Every pasted row comes back from a copy and from a saved file: a row the
// writer would drop is not taken at all.
TEST_F(RegisterFileTest, PastedRowsSurviveCopyingAndSaving) {
    struct Case {
        const char* trans;  // the children of one pasted trans element
        // Whether the row is expected to be taken from the paste.
        bool taken;
    };
    // A row is taken if something is left that the writer would keep. In the first case the number
    // goes because a debit has none, and with an amount of 0 nothing remains; the same number on a
    // check, or an amount of -100, keeps the row.
    const Case cases[] = {
        {"<type>debit</type><check>5</check><amount>0</amount>", false},  // a number only a check keeps
        {"<type>visa</type><check>12</check>", false},
        {"<amount>0</amount><clear>2</clear>", false},  // pasting clears the row
        {"", false},
        {"<type>check</type><check>5</check><amount>0</amount>", true},
        {"<type>debit</type><check>5</check><amount>-100</amount>", true},
        {"<type>debit</type><amount>0</amount><tax>1</tax>", true},
        {"<type>debit</type><amount>0</amount><description>Acme</description>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trans);
        // Each row gets a date, also those that are refused, so a date alone isn't enough to make
        // a row worth keeping.
        const QString xml = QStringLiteral(
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>"
                                "<trans><date>3/1/2024</date>%1</trans></transactions>")
                                .arg(QString::fromLatin1(c.trans));
        PRDocument document;
        const PastedTransactions pasted = ReadPastedTransactions(xml, &document);
        ASSERT_EQ(pasted.transactions.size(), c.taken ? 1 : 0);

        // The copy is the measure for the rest: reading it and writing it again, and then saving
        // and opening a file, must both give exactly this text. With nothing taken, the same steps
        // run on an empty list.
        const QString copied = TransactionsPasteboardXml(pasted.transactions);
        const PastedTransactions again = ReadPastedTransactions(copied, &document);
        EXPECT_EQ(again.transactions.size(), pasted.transactions.size());
        EXPECT_EQ(TransactionsPasteboardXml(again.transactions), copied);

        document.checkingAccount().setTransactions(pasted.transactions);
        PRDocument reopened;
        ASSERT_TRUE(openText(reopened, document.archive(false)));
        EXPECT_EQ(reopened.checkingAccount().transactions().size(), pasted.transactions.size());
        EXPECT_EQ(TransactionsPasteboardXml(reopened.checkingAccount().transactions()), copied);
    }
}

// A description or memo that begins with U+FEFF (a zero-width no-break space,
// the same character as a byte-order mark) comes back as it went in, through
// pasting, copying, saving and opening, and undo's snapshots.
TEST_F(RegisterFileTest, TextsBeginningWithAZeroWidthNoBreakSpaceSurviveEveryForm) {
    // The texts try the character at the start, alone and twice, before letters outside ASCII, and
    // at the end. The second has nothing visible in it and must still not be taken for an empty
    // text.
    const QString texts[] = {
        QStringLiteral("\uFEFFAc024 9:"),
        QStringLiteral("\uFEFF\uFEFF"),
        QStringLiteral("\uFEFF\u00E9t\u00E9"),
        QStringLiteral("Ac\uFEFF"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        PRTransactionRef row = MakeRow(-100, 20240301);
        row->setName(text);
        row->setMemo(text);

        PRDocument document;
        // The row is written and read once before it is compared, and then copied again, so a
        // character lost only on the second pass would also show.
        const PastedTransactions pasted = ReadPastedTransactions(TransactionsPasteboardXml({row}), &document);
        ASSERT_EQ(pasted.transactions.size(), 1);
        EXPECT_EQ(pasted.transactions[0]->name(), text);
        EXPECT_EQ(pasted.transactions[0]->memo(), text);
        const QString copied = TransactionsPasteboardXml(pasted.transactions);
        EXPECT_EQ(TransactionsPasteboardXml(ReadPastedTransactions(copied, &document).transactions), copied);

        document.checkingAccount().setTransactions(pasted.transactions);
        PRDocument reopened;
        ASSERT_TRUE(openText(reopened, document.archive(false)));
        ASSERT_EQ(reopened.checkingAccount().transactions().size(), 1);
        EXPECT_EQ(reopened.checkingAccount().transactions()[0]->name(), text);
        EXPECT_EQ(reopened.checkingAccount().transactions()[0]->memo(), text);
        EXPECT_TRUE(reopened.nameStrings().contains(text));

        // Undo's snapshot has the text inline while the file has it in a list, so this is a second
        // way of reading, tested on its own.
        reopened.loadFromArchive(document.archive(true));
        ASSERT_EQ(reopened.checkingAccount().transactions().size(), 1);
        EXPECT_EQ(reopened.checkingAccount().transactions()[0]->name(), text);
    }
}

// U+FFFE and U+FFFF, which the writer cannot put into XML, are not taken
// from a paste: what was pasted is what a copy or a save then holds.
TEST_F(RegisterFileTest, PastedTextsHoldOnlyWhatCopyingAndSavingCanWrite) {
    // The two characters stand outside the spaces. They have to be removed before the text is
    // trimmed: the other way round they would shield the spaces, and " 2/1 " would be left in
    // place of "2/1".
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions><trans><amount>-100</amount>"
        "<description>\uFFFF 2/1 \uFFFE</description><memorandum>a\uFFFFb</memorandum></trans>"
        "</transactions>");
    PRDocument document;
    const PastedTransactions pasted = ReadPastedTransactions(xml, &document);
    ASSERT_EQ(pasted.transactions.size(), 1);
    EXPECT_EQ(pasted.transactions[0]->name(), QStringLiteral("2/1"));
    EXPECT_EQ(pasted.transactions[0]->memo(), QStringLiteral("ab"));
    const QString copied = TransactionsPasteboardXml(pasted.transactions);
    EXPECT_EQ(TransactionsPasteboardXml(ReadPastedTransactions(copied, &document).transactions), copied);
}

TEST_F(RegisterFileTest, AccountSnapshotsThatCannotBeReadGiveNoAccount) {
    PRAccount account;
    account.setTransactions({MakeRow(-100, 20240301, "A")});
    const QString snapshot = account.archive(false);
    // An account made by itself, outside a document, writes itself as savings. It can also be read
    // back with no document, as the null pointers below show.
    EXPECT_TRUE(snapshot.contains(u"<account type=\"savings\">"));
    ASSERT_NE(PRAccount::fromArchive(snapshot, nullptr), nullptr);
    EXPECT_EQ(PRAccount::fromArchive(snapshot, nullptr)->transactions().size(), 1);
    // Half a snapshot gives no account at all, not one with the rows read so far. A document's
    // snapshot is well formed but has another root, and is refused too.
    EXPECT_EQ(PRAccount::fromArchive(snapshot.left(snapshot.size() / 2), nullptr), nullptr);
    EXPECT_EQ(PRAccount::fromArchive(PRDocument().archive(true), nullptr), nullptr);
    EXPECT_EQ(PRAccount::fromArchive(QString(), nullptr), nullptr);
}

// Damaged copies of the household register: cut short anywhere, or with
// bytes changed, a file either opens or is refused with an alert; it never
// brings the program down and never opens in part without a word.
TEST_F(RegisterFileTest, DamagedFilesOpenWholeOrNotAtAll) {
    const QByteArray original = [] {
        QFile file(testing_support::FixturePath(kHousehold));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The reading above gives no bytes when the fixture can't be opened, and this stops the test
    // before the sizes below are worked out from nothing.
    ASSERT_FALSE(original.isEmpty());
    std::vector<QByteArray> damaged;
    // Steps of 37 bytes make the cuts fall at changing places in the markup. They stop short of
    // the last two bytes, where a file that lacks just its final line break would still be whole.
    for (qsizetype cut = 0; cut < original.size() - 2; cut += 37) {
        damaged.push_back(original.left(cut));
    }
    // A block of a disk sector's size zeroed or filled with other bytes.
    std::mt19937 random(5);
    const char replacements[] = {'<', '>', '/', '"', '&', 'x', '9', '\0', '\xff', '\n'};
    for (int i = 0; i < 400; ++i) {
        // Each round starts from the undamaged bytes, so a file has one damaged block of 32 bytes
        // and no more.
        QByteArray bytes = original;
        // The start is at most the size less 33, so start + 32 stays inside the array. The fixture
        // must be longer than 32 bytes for this to hold.
        const qsizetype start = qsizetype(random() % uint64_t(bytes.size() - 32));
        // Even rounds write zeros and odd ones draw each byte from the list, which gives 200 files
        // of each kind.
        const bool zeroed = i % 2 == 0;
        for (qsizetype j = start; j < start + 32; ++j) {
            bytes[j] = zeroed ? '\0' : replacements[random() % std::size(replacements)];
        }
        damaged.push_back(bytes);
    }
    // A changed digit keeps the file whole.
    QByteArray digit = original;
    // The one file that must open. Without it all could be refused, the branch for opened files
    // might never run, and the count at the end would have nothing to rely on.
    digit.replace("<amount>250000</amount>", "<amount>250001</amount>");
    damaged.push_back(digit);
    int opened = 0;
    for (const QByteArray& bytes : damaged) {
        alerts_.alerts.clear();
        QFile file(path(QStringLiteral("Damaged.HMpennyroll")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        PRDocument document;
        if (document.loadNativeFile(file.fileName())) {
            ++opened;
            EXPECT_TRUE(alerts_.alerts.empty());
            // What opens is a whole register: both accounts and their rows.
            EXPECT_EQ(document.checkingAccount().transactions().size(), 15);
            // Damage inside a number or a text can leave the markup sound, and such a file opens
            // with the changed value. What is checked is that no row is missing from it.
            EXPECT_EQ(document.savingAccount().transactions().size(), 4);
        } else {
            ASSERT_EQ(alerts_.alerts.size(), 1u);
            EXPECT_EQ(alerts_.alerts[0].message, QStringLiteral("Can't open file."));
        }
    }
    EXPECT_GE(opened, 1);
}

// The open of the path fails with "Can't open file.", its reason told, and
// the document names no file.
void ExpectOpenRefused(const AlertRecorder& alerts, const QString& path, const QString& reason) {
    // The recorder is the fixture's and is filled while the document loads, though it is passed
    // here only for reading. It must be empty before the call, as exactly one alert is expected.
    PRDocument document;

    EXPECT_FALSE(document.loadNativeFile(path));

    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].message, QStringLiteral("Can't open file."));
    EXPECT_TRUE(alerts.alerts[0].moreInfo.contains(reason)) << alerts.alerts[0].moreInfo.toStdString();
    EXPECT_TRUE(document.filePath().isEmpty());
}

// A named pipe under a register's name is refused at once and told as what
// it is: the window never waits for a program to write into it.
TEST_F(RegisterFileTest, ANamedPipeIsRefusedAtOnceAsWhatItIs) {
    const QString pipe = path(QStringLiteral("Pipe.HMpennyroll"));
    // The pipe has no writer, and a plain open for reading would wait for one. `writer` stands by
    // for the whole attempt, so it has to be made before the document opens the path.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    testing_support::PipeEndIfStuck writer(pipe, O_WRONLY);
    ExpectOpenRefused(alerts_, pipe, QStringLiteral("It is a named pipe, not a file."));
}

// A register past the largest file that opens is refused before its bytes
// are read, and told so; nothing of memory is taken for it.
TEST_F(RegisterFileTest, AFilePastTheLargestIsRefusedAndToldSo) {
    const QString huge = path(QStringLiteral("Huge.HMpennyroll"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte past the limit is the smallest size that must be refused. Resizing sets the length
    // without writing the bytes, so where the file system allows files with holes this takes
    // hardly any room on the disk.
    ASSERT_TRUE(file.resize(kLargestWholeFile + 1));
    file.close();
    ExpectOpenRefused(alerts_, huge, QStringLiteral("the largest file that opens"));
}

TEST_F(RegisterFileTest, UnknownTypeNamesReadAsCredit) {
    PRDocument document;
    PRTransactionRef row = MakeRow(-1, 20240301, "x", kTypeFirstCustom);
    document.checkingAccount().setTransactions({row});
    // Written while the name "cash" is still set. The file holds the name and not the number of
    // the slot, so a computer without that name can't find the type.
    const QString text = document.archive(false);
    EXPECT_TRUE(text.contains(u"<type>cash</type>"));
    // Emptying the list changes both directions: the reader no longer knows "cash" and falls back
    // to credit, and the first document's row now has a type without a name. TearDown puts the
    // names back.
    SetCustomTypeNames({});
    PRDocument reread;
    ASSERT_TRUE(openText(reread, text));
    EXPECT_EQ(reread.checkingAccount().transactions()[0]->type(), kTypeCredit);
    // A slot without a name writes no type; the row reads back as type 0.
    EXPECT_FALSE(document.archive(false).contains(u"<type>"));
}

}  // namespace
