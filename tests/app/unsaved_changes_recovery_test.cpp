// The built program ended by a signal from outside with unsaved changes, on
// an X display of the test's own with a private home: the changes are kept
// in private recovery copies, the files stay as last saved, and the next
// launch opens the changes again, marked changed, and says so once; Save
// writes them, Don't Save drops them, and either removes the copy. A file
// changed on disk meanwhile keeps both; a copy that can't be read is kept
// aside and named. A run as root with the user's home leaves the copies the
// user's, whose own runs keep and get their changes after it; a cell value
// left out at the signal is named at the next launch.
#include "tests/app/launched_program.h"
#include "tests/app/private_home.h"
#include "tests/support/other_user.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFixture[] = "household.HMpennyroll";

// Gives just the permission bits, without the file type. A path that can't be read gives 0, so a
// missing copy fails the comparison with 0600 or 0700 instead of passing unnoticed.
unsigned Mode(const QString& path) {
    struct stat status = {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// Delete removes the selected one.
qsizetype RowsIn(const QString& path) {
    // Counts opening tags in the raw bytes, one for each transaction, so a single Delete that
    // reached the file lowers the result by exactly one.
    return FileBytes(path).count("<trans>");
}

// The asserts end this helper alone; the calling test goes on. Truncate matters when the new bytes
// are shorter than the old ones, as no tail of the old contents may remain. The file is closed
// when the function returns, so the bytes are on disk before the next launch.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class UnsavedChangesRecoveryTest : public LaunchedProgramTest {
  protected:
    QString path(const QString& name) const { return homeFile(name); }

    QString recoveryFolder() const {
        return home_.filePath(QStringLiteral(".local/state/Harrowmint/Recovery"));
    }

    // Lists plain files directly in the folder and doesn't go into subfolders. That is why files
    // moved to Recovery/Unreadable no longer count as stored copies. A folder that doesn't exist
    // gives an empty list.
    QStringList copiesIn(const QString& folder, const QString& pattern) const {
        QStringList paths;
        const QDir dir(folder);
        for (const QString& name : dir.entryList({pattern}, QDir::Files)) {
            paths.append(dir.filePath(name));
        }
        return paths;
    }
    // The copies' contents, each a register file.
    QStringList contentsCopies() const { return copiesIn(recoveryFolder(), QStringLiteral("*.HMpennyroll")); }
    // Besides the contents this takes in the .recovery file beside each copy, so an empty list
    // means that nothing was left behind.
    QStringList everyStoredFile() const { return copiesIn(recoveryFolder(), QStringLiteral("*")); }

    // The star is part of the title: "a.HMpennyroll" and "a.HMpennyroll*" are two different
    // answers, which is how the tests tell a saved register from a changed one.
    bool shows(QProcess& program, const QString& title) {
        return whileRunning(program, [&] { return keys_->windowTitled(title) != 0; });
    }

    // Makes a change in the window of that title, which then shows it.
    void change(QProcess& program, const QString& title, const char* keys) {
        // Keys go to the window that has the keyboard, so typing before the focus arrives could
        // change another register.
        ASSERT_TRUE(focusComesTo(program, title)) << title.toStdString();
        ASSERT_TRUE(keys_->type(QString::fromLatin1(keys)));
        ASSERT_TRUE(shows(program, title + u'*')) << title.toStdString() << " did not change";
    }

    // A second launch hands the register to the first, which opens it or
    // brings its window forward.
    void handOver(const QString& name) {
        QProcess second;
        launch(second, {name});
        // The second process must end by itself with 0. If it stayed up with a window of its own,
        // the register would not be in the program under test and the wait would fail.
        ASSERT_TRUE(second.waitForFinished(kPatienceMs));
        ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    }

    // The hand-over returns when the second process has ended; change() then waits for the
    // register's window to get the focus before it types.
    void openAndChange(QProcess& program, const QString& name) {
        handOver(name);
        change(program, name, "Delete");
    }

    // QProcess reports a death by signal as CrashExit with the signal's number as the exit code. A
    // program that caught the signal and left through exit() would report NormalExit and fail
    // here, even with its copies written.
    void endBy(QProcess& program, int signalNumber) {
        ASSERT_EQ(::kill(pid_t(program.processId()), signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(kPatienceMs));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended by the signal, as the parent sees it";
        EXPECT_EQ(program.exitCode(), signalNumber);
    }

    // The notice of the relaunch, a modal alert, answered; what the log says
    // of it.
    QString answerNotice(QProcess& program) {
        // Expectations and not asserts, since a function that returns a value can't use ASSERT. A
        // missing notice is therefore recorded and the test goes on to read the log.
        EXPECT_TRUE(whileRunning(program, [&] { return alertUp(); })) << "no notice";
        EXPECT_TRUE(keys_->type(QStringLiteral("Return")));
        // Waits until the alert has gone and some window has the keyboard again, so that keys
        // typed next by the test don't fall into the closing alert.
        EXPECT_TRUE(whileRunning(program, [&] { return !alertUp() && keys_->focusedWindow() != 0; }));
        return private_home::LogText(home_.path());
    }

    // An alert or a sheet has the keyboard: it bears the program's name.
    bool alertUp() const { return keys_->focusedWindowTitle() == QLatin1String("Pennyroll"); }
};

// One row of the signal table. The first of the registers is given at launch, and any further
// changed one is handed over to the running program.
struct RecoveryCase {
    const char* name;
    int signalNumber;
    // The registers launched, and those changed (one in each later launch).
    QStringList registers;
    QStringList changed;
    // True for a row that changes a new window without a file. Its registers are empty, so it adds
    // one to the number of copies expected.
    bool untitled = false;
};

// googletest finds this by the argument's type and prints the name in its messages in place of the
// struct's raw bytes.
void PrintTo(const RecoveryCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalTableTest : public UnsavedChangesRecoveryTest,
                        public testing::WithParamInterface<RecoveryCase> {};

// Runs the program twice on one home. The first run is changed and ended by the signal, then the
// copies and files are checked on disk; the second run is started without names, so what it opens
// can come only from what the first one left.
TEST_P(SignalTableTest, TheNextLaunchOpensTheChangesMarkedChangedAndTheFilesStayAsSaved) {
    const RecoveryCase& c = GetParam();
    for (const QString& name : c.registers) {
        registerNamed(name);
    }
    // One set of bytes serves for every register, as each is expected to equal the fixture both
    // after the signal and after the relaunch.
    const QByteArray saved = FileBytes(testing_support::FixturePath(QLatin1String(kFixture)));
    if (c.untitled) {
        launch(app_, {});
        // There is no row to delete in this case, so the change is a new transaction.
        change(app_, QStringLiteral("Untitled"), "ctrl+t");
    } else {
        launch(app_, {c.registers.value(0)});
        ASSERT_TRUE(focusComesTo(app_, c.registers.value(0)));
    }
    for (const QString& name : c.changed) {
        // The first register is open already and is changed directly. With a and b changed, a gets
        // Delete at once, while b is handed over first and then gets Delete.
        if (name == c.registers.value(0)) {
            change(app_, name, "Delete");
        } else {
            openAndChange(app_, name);
        }
    }
    // Two changed registers give 2, an untitled window gives 0 + 1 = 1, and the rows with nothing
    // changed give 0, for which no copy may exist.
    const qsizetype changedCount = c.changed.size() + (c.untitled ? 1 : 0);

    endBy(app_, c.signalNumber);

    const QStringList copies = contentsCopies();
    // An assert, since the steps after the relaunch have no meaning with the wrong number of
    // copies. The log is printed because the program's own account of the signal is there.
    ASSERT_EQ(copies.size(), changedCount) << private_home::LogText(home_.path()).toStdString();
    for (const QString& copy : copies) {
        EXPECT_EQ(Mode(copy), 0600u) << copy.toStdString();
    }
    // With nothing changed the folder need not exist, and Mode would then give 0.
    if (changedCount > 0) {
        EXPECT_EQ(Mode(recoveryFolder()), 0700u);
    }
    for (const QString& name : c.registers) {
        EXPECT_EQ(FileBytes(path(name)), saved) << name.toStdString() << " is as last saved";
    }

    // No names are given: a register named on the command line would open anyway and prove nothing
    // about the recovery.
    launch(relaunched_, {});
    for (const QString& name : c.changed) {
        EXPECT_TRUE(shows(relaunched_, name + u'*')) << name.toStdString() << " is not marked changed";
    }
    if (c.untitled) {
        EXPECT_TRUE(shows(relaunched_, QStringLiteral("Untitled*")));
    }
    for (const QString& name : c.registers) {
        // Registers without changes must come back too, under the title without the star. In this
        // table these are the rows with nothing changed.
        if (!c.changed.contains(name)) {
            EXPECT_TRUE(shows(relaunched_, name)) << name.toStdString();
        }
    }
    // A notice is due just when something was recovered. Calling answerNotice in the other rows
    // would wait for an alert that must not come.
    if (changedCount > 0) {
        const QString log = answerNotice(relaunched_);
        EXPECT_TRUE(log.contains(QStringLiteral("Unsaved changes were recovered."))) << log.toStdString();
        for (const QString& name : c.changed) {
            EXPECT_TRUE(
                log.contains(QStringLiteral("Recovered the unsaved changes to \"%1\"").arg(path(name))))
                << log.toStdString();
        }
    } else {
        // The search minds case: it would find the notice's "were recovered", which stands in the
        // log when there was something to recover.
        EXPECT_FALSE(private_home::LogText(home_.path()).contains(QStringLiteral("recovered")));
    }
    // The copies stay until the changes are saved or dropped.
    EXPECT_EQ(contentsCopies().size(), changedCount);
    // Checked a second time because opening the recovered changes must not write them to the file;
    // that is left to Save.
    for (const QString& name : c.registers) {
        EXPECT_EQ(FileBytes(path(name)), saved) << name.toStdString() << " is as last saved";
    }
}

// Three signals times four situations, twelve rows. In the untitled rows the loops over files run
// zero times, and the checks on "Untitled*" and on the one copy do the work.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTableTest,
    testing::Values(RecoveryCase{"SIGTERM, one changed", SIGTERM, {"a.HMpennyroll"}, {"a.HMpennyroll"}},
                    RecoveryCase{"SIGHUP, one changed", SIGHUP, {"a.HMpennyroll"}, {"a.HMpennyroll"}},
                    RecoveryCase{"SIGINT, one changed", SIGINT, {"a.HMpennyroll"}, {"a.HMpennyroll"}},
                    RecoveryCase{"SIGTERM, two changed",
                                 SIGTERM,
                                 {"a.HMpennyroll", "b.HMpennyroll"},
                                 {"a.HMpennyroll", "b.HMpennyroll"}},
                    RecoveryCase{"SIGHUP, two changed",
                                 SIGHUP,
                                 {"a.HMpennyroll", "b.HMpennyroll"},
                                 {"a.HMpennyroll", "b.HMpennyroll"}},
                    RecoveryCase{"SIGINT, two changed",
                                 SIGINT,
                                 {"a.HMpennyroll", "b.HMpennyroll"},
                                 {"a.HMpennyroll", "b.HMpennyroll"}},
                    RecoveryCase{"SIGTERM, an untitled one", SIGTERM, {}, {}, true},
                    RecoveryCase{"SIGHUP, an untitled one", SIGHUP, {}, {}, true},
                    RecoveryCase{"SIGINT, an untitled one", SIGINT, {}, {}, true},
                    RecoveryCase{"SIGTERM, none changed", SIGTERM, {"a.HMpennyroll"}, {}},
                    RecoveryCase{"SIGHUP, none changed", SIGHUP, {"a.HMpennyroll"}, {}},
                    RecoveryCase{"SIGINT, none changed", SIGINT, {"a.HMpennyroll"}, {}}));

// Recovers two changed registers in one relaunch and ends them differently, b by Save and a by
// Don't Save, counting the stored copies down from 2 to 1 to none.
TEST_F(UnsavedChangesRecoveryTest, SaveWritesTheRecoveredChangesAndDontSaveDropsThemBothRemoveTheCopy) {
    const QString a = registerNamed(QStringLiteral("a.HMpennyroll"));
    const QString b = registerNamed(QStringLiteral("b.HMpennyroll"));
    const QByteArray saved = FileBytes(a);
    // Taken before the first Delete. It serves for b as well, since both registers start with the
    // same rows.
    const qsizetype rows = RowsIn(a);
    launch(app_, {"a.HMpennyroll"});
    change(app_, QStringLiteral("a.HMpennyroll"), "Delete");
    openAndChange(app_, QStringLiteral("b.HMpennyroll"));
    endBy(app_, SIGTERM);
    ASSERT_EQ(contentsCopies().size(), 2);

    launch(relaunched_, {});
    // The notice is modal, so it has to be answered before a window can take the keys that follow.
    answerNotice(relaunched_);
    // Save writes the recovered changes.
    handOver(QStringLiteral("b.HMpennyroll"));
    ASSERT_TRUE(focusComesTo(relaunched_, QStringLiteral("b.HMpennyroll*")));
    ASSERT_TRUE(keys_->type(QStringLiteral("ctrl+s")));
    // The star goes when the save is done, so waiting for the plain title keeps the row count
    // below from reading the file too early.
    ASSERT_TRUE(shows(relaunched_, QStringLiteral("b.HMpennyroll")));
    EXPECT_EQ(RowsIn(b), rows - 1);
    // The remaining copy belongs to a, whose changes are still neither saved nor dropped.
    EXPECT_EQ(contentsCopies().size(), 1) << "the saved changes' copy is gone";
    // Closing a without saving drops its changes.
    handOver(QStringLiteral("a.HMpennyroll"));
    ASSERT_TRUE(focusComesTo(relaunched_, QStringLiteral("a.HMpennyroll*")));
    ASSERT_TRUE(keys_->type(QStringLiteral("ctrl+w")));
    ASSERT_TRUE(whileRunning(relaunched_, [&] { return alertUp(); })) << "no save question";
    // Answers the save question with Don't Save.
    ASSERT_TRUE(keys_->type(QStringLiteral("ctrl+d")));
    // The window's closing shows that the answer was taken. The disk is looked at after that, when
    // the copy should be gone.
    ASSERT_TRUE(whileRunning(relaunched_,
                             [&] { return keys_->windowTitled(QStringLiteral("a.HMpennyroll*")) == 0; }));

    EXPECT_EQ(FileBytes(a), saved);
    // Looks at all stored files and not just the contents, so a leftover .recovery file would fail
    // too.
    EXPECT_TRUE(everyStoredFile().isEmpty()) << everyStoredFile().join(u' ').toStdString();
}

TEST_F(UnsavedChangesRecoveryTest, AFileChangedOnDiskMeanwhileKeepsBothAndSaysSo) {
    const QString a = registerNamed(QStringLiteral("a.HMpennyroll"));
    launch(app_, {"a.HMpennyroll"});
    change(app_, QStringLiteral("a.HMpennyroll"), "Delete");
    endBy(app_, SIGHUP);
    // Another program saves the file in the meantime.
    const QByteArray theirs =
        FileBytes(testing_support::FixturePath(QStringLiteral("slash_dates.HMpennyroll")));
    // Written between the end of the first run and the relaunch, so the file no longer holds what
    // the changes began from. The bytes come from another fixture, so a recovery that wrote over
    // them would show in the comparison at the end.
    Write(a, theirs);

    launch(relaunched_, {});
    // No star on this title: the window shows the other program's version, without the recovered
    // changes mixed in.
    EXPECT_TRUE(shows(relaunched_, QStringLiteral("a.HMpennyroll"))) << "the file opens as it is on disk";
    EXPECT_TRUE(shows(relaunched_, QStringLiteral("Untitled*")))
        << "the changes open in a window of their own";
    const QString log = answerNotice(relaunched_);
    // Matched in two pieces because the words after "ended on" differ from run to run.
    EXPECT_TRUE(
        log.contains(QStringLiteral("The changes to \"a.HMpennyroll\" that were not saved when "
                                    "Pennyroll ended on")) &&
        log.contains(QStringLiteral("are open in an untitled window of their own, marked as changed: the "
                                    "file changed on disk after the changes began, so both are kept")))
        << log.toStdString();
    EXPECT_EQ(FileBytes(a), theirs) << "the recovery never goes over the file";
    // The changes in the untitled window are still unsaved, so their copy has to stay.
    EXPECT_EQ(contentsCopies().size(), 1);
}

// One way to spoil a stored copy between the two runs. The function gets the paths of both files
// and damages one of them.
struct DamageCase {
    const char* name;
    // What is done to the copy's files.
    std::function<void(const QString& contents, const QString& info)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedCopyTest : public UnsavedChangesRecoveryTest, public testing::WithParamInterface<DamageCase> {};

// Damages either file of the pair after the signal. The relaunch must then open the register
// without the change, move the pair out of the way and say where it went.
TEST_P(DamagedCopyTest, IsKeptAsideAndNamedAndTheFileOpensAsSaved) {
    const QString a = registerNamed(QStringLiteral("a.HMpennyroll"));
    const QByteArray saved = FileBytes(a);
    launch(app_, {"a.HMpennyroll"});
    change(app_, QStringLiteral("a.HMpennyroll"), "Delete");
    endBy(app_, SIGTERM);
    const QStringList copies = contentsCopies();
    ASSERT_EQ(copies.size(), 1);
    const QString contents = copies[0];
    // The info file lies beside the contents under the same base name: x.HMpennyroll goes with
    // x.recovery. completeBaseName drops just the last suffix, so dots earlier in the name are
    // kept.
    const QString info = QFileInfo(contents).path() + u'/' + QFileInfo(contents).completeBaseName() +
                         QStringLiteral(".recovery");
    GetParam().damage(contents, info);

    launch(relaunched_, {});
    EXPECT_TRUE(shows(relaunched_, QStringLiteral("a.HMpennyroll"))) << "the file opens as last saved";
    const QString log = answerNotice(relaunched_);
    const QString aside = recoveryFolder() + QStringLiteral("/Unreadable");
    // The log must give the folder as well as the failure, so that the user can find the files.
    EXPECT_TRUE(log.contains(QStringLiteral("can't be read")) && log.contains(aside)) << log.toStdString();
    // Two files for one damaged copy: the undamaged half is moved along with the other, since
    // neither is of use alone.
    EXPECT_EQ(copiesIn(aside, QStringLiteral("*")).size(), 2) << "both files are kept aside";
    EXPECT_TRUE(everyStoredFile().isEmpty());
    EXPECT_EQ(FileBytes(a), saved);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCopyTest,
                         testing::Values(DamageCase{"contents cut short",
                                                    [](const QString& contents, const QString&) {
                                                        // Half the bytes remain, 500 of 1000 for example, so
                                                        // the register breaks off before its closing tags.
                                                        const QByteArray whole = FileBytes(contents);
                                                        Write(contents, whole.left(whole.size() / 2));
                                                    }},
                                         DamageCase{
                                             "info unreadable", [](const QString&, const QString& info) {
                                                 // JSON that stops after a key, before its value, so
                                                 // it can't be parsed at all.
                                                 Write(info, QByteArrayLiteral("{\"format\": 1, \"file\": "));
                                             }}));

// Two things are in flight at the signal: the new transaction, which can be kept, and the text in
// its open cell, which is no valid date. The relaunch must bring back the first and name the
// second.
TEST_F(UnsavedChangesRecoveryTest, ACellValueLeftOutAtTheSignalIsNamedAtTheNextLaunch) {
    registerNamed(QStringLiteral("a.HMpennyroll"));
    launch(app_, {"a.HMpennyroll"});
    ASSERT_TRUE(focusComesTo(app_, QStringLiteral("a.HMpennyroll")));
    // A new transaction, with its date cell open.
    ASSERT_TRUE(keys_->type(QStringLiteral("ctrl+t")));
    ASSERT_TRUE(shows(app_, QStringLiteral("a.HMpennyroll*")));
    // Tab refuses it: its alert is up when the signal comes.
    ASSERT_TRUE(keys_->write(QStringLiteral("zz")));
    ASSERT_TRUE(keys_->type(QStringLiteral("Tab")));
    // The signal may be sent only when the refusal is showing; sent earlier, it could arrive
    // before Tab was handled and test a different state.
    ASSERT_TRUE(whileRunning(app_, [&] { return alertUp(); })) << "no refusal";

    endBy(app_, SIGTERM);

    launch(relaunched_, {});
    // The star shows that the new transaction came back although its cell value was left out.
    EXPECT_TRUE(shows(relaunched_, QStringLiteral("a.HMpennyroll*")));
    const QString log = answerNotice(relaunched_);
    EXPECT_TRUE(log.contains(
        QStringLiteral("What was being typed in \"a.HMpennyroll\" was not kept: \"zz\" in the Date column.")))
        << log.toStdString();
}

// As sudo -E or a root shell runs it: root with the home of another user.
class RootThenUserTest : public UnsavedChangesRecoveryTest {
  protected:
    // Both conditions are checked before the base class sets anything up. GTEST_SKIP returns from
    // here at once, and googletest then leaves out the test body but still calls TearDown.
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "runs the program as root, then as another user";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
            GTEST_SKIP() << "needs setpriv (util-linux)";
        }
        UnsavedChangesRecoveryTest::SetUp();
    }

    void TearDown() override {
        UnsavedChangesRecoveryTest::TearDown();
        // Gives the folders above the home their former modes. After a skip the list is empty and
        // nothing is touched.
        for (const auto& [folder, mode] : passable_) {
            chmod(QFile::encodeName(folder).constData(), mode);
        }
    }

    // Everything in the home is the user's, as their own home is, and the
    // test's own folders above it let them pass.
    void giveHomeToUser() {
        // cdUp runs before the body, so the walk starts at the home's parent and stops short of
        // the root: for /tmp/t/home it visits /tmp/t and /tmp.
        for (QDir up(home_.path()); up.cdUp() && !up.isRoot();) {
            // The mask 07777 keeps the sticky and set-id bits, so that putting the mode back later
            // doesn't strip them from a folder such as /tmp.
            const unsigned mode = testing_support::StatusOf(up.path()).st_mode & 07777;
            // Execute permission for others lets a user pass through a folder without listing it:
            // 0700 becomes 0701. A folder that has it is left alone and isn't recorded.
            if ((mode & S_IXOTH) == 0) {
                passable_.append({up.path(), mode});
                ASSERT_EQ(chmod(QFile::encodeName(up.path()).constData(), mode | S_IXOTH), 0);
            }
        }
        // The iterator below gives what is in the home but not the home itself, so that is changed
        // here.
        ASSERT_EQ(chown(QFile::encodeName(home_.path()).constData(), kUser, kGroup), 0);
        // Hidden is needed for folders such as .local, and System for sockets and broken links.
        // Without them some entries would stay root's and be blamed on the program later.
        QDirIterator it(home_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // lchown changes a link itself and not the file it points to, which may lie outside
            // the home.
            ASSERT_EQ(lchown(QFile::encodeName(it.next()).constData(), kUser, kGroup), 0);
        }
    }

    // setpriv takes on the user's ids, drops root's extra groups and then replaces itself with the
    // program. The process id therefore stays the same, and endBy signals the program and not a
    // wrapper.
    void launchAsUser(QProcess& program, const QStringList& names = {}) {
        program.setProcessEnvironment(private_home::EnvironmentOnDisplay(home_.path(), display_.name()));
        program.setWorkingDirectory(home_.path());
        program.start(
            QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=%1").arg(kUser), QStringLiteral("--regid=%1").arg(kGroup),
                        QStringLiteral("--clear-groups"), QStringLiteral(PR_APP_EXECUTABLE)} +
                pathsOf(names));
        ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    }

    // The user's launch: the one notice answered.
    void answerTheNotice(QProcess& program) {
        ASSERT_TRUE(whileRunning(program, [&] { return alertUp(); })) << "no notice";
        ASSERT_TRUE(keys_->type(QStringLiteral("Return")));
        ASSERT_TRUE(whileRunning(program, [&] { return !alertUp() && keys_->focusedWindow() != 0; }));
    }

    // The group is checked along with the owner, since a file handed over by user id alone would
    // still carry root's group.
    void expectTheUsers(const QString& path) {
        const struct stat status = testing_support::StatusOf(path);
        EXPECT_EQ(status.st_uid, kUser) << path.toStdString();
        EXPECT_EQ(status.st_gid, kGroup) << path.toStdString();
    }

    // What the root run left that is not the user's, but for the test's
    // own runtime and temporary folders, which stand for /run/user and /tmp.
    QStringList notTheUsers() const {
        QStringList found;
        QDirIterator it(home_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The path is made relative to the home so that the two excluded folders can be told
            // by how it begins.
            const QString inHome = QDir(home_.path()).relativeFilePath(path);
            // lstat looks at a link itself, in keeping with lchown above. An entry that has
            // vanished since it was listed is passed over.
            struct stat status = {};
            if (!inHome.startsWith(QLatin1String(".runtime")) && !inHome.startsWith(QLatin1String("tmp")) &&
                lstat(QFile::encodeName(path).constData(), &status) == 0 &&
                (status.st_uid != kUser || status.st_gid != kGroup)) {
                found.append(inHome);
            }
        }
        return found;
    }

    // Each folder opened to others, with the mode it had before; filled by giveHomeToUser and read
    // back in TearDown.
    QList<std::pair<QString, unsigned>> passable_;
    static constexpr uid_t kUser = testing_support::kOtherUser;
    static constexpr gid_t kGroup = testing_support::kOtherGroup;
};

// Three runs on one home: root's is ended with a change, the user's recovers and saves it and is
// ended with another, and a last one as the user must bring that one back.
TEST_F(RootThenUserTest, TheUsersOwnRunsGetAndKeepTheirChangesAfterIt) {
    const QString a = registerNamed(QStringLiteral("a.HMpennyroll"));
    const qsizetype rows = RowsIn(a);
    // Comes after the registers are made and before root's launch. From here on, anything that
    // belongs to root was made by the program.
    giveHomeToUser();
    launch(app_, {"a.HMpennyroll"});
    change(app_, QStringLiteral("a.HMpennyroll"), "Delete");
    endBy(app_, SIGTERM);
    ASSERT_EQ(contentsCopies().size(), 1) << private_home::LogText(home_.path()).toStdString();
    expectTheUsers(recoveryFolder());
    // Covers the contents and the .recovery file: the user's run has to read both and later remove
    // both.
    for (const QString& file : everyStoredFile()) {
        expectTheUsers(file);
    }

    launchAsUser(relaunched_);
    EXPECT_TRUE(shows(relaunched_, QStringLiteral("a.HMpennyroll*"))) << "the change did not come back";
    answerTheNotice(relaunched_);
    // The user saves it, and a change after that is kept at their own signal.
    ASSERT_TRUE(focusComesTo(relaunched_, QStringLiteral("a.HMpennyroll*")));
    ASSERT_TRUE(keys_->type(QStringLiteral("ctrl+s")));
    ASSERT_TRUE(shows(relaunched_, QStringLiteral("a.HMpennyroll")));
    // The user could write the register and also remove a copy that root's run had made.
    EXPECT_EQ(RowsIn(a), rows - 1);
    EXPECT_TRUE(contentsCopies().isEmpty()) << "the saved changes' copy stayed";
    change(relaunched_, QStringLiteral("a.HMpennyroll"), "Delete");
    endBy(relaunched_, SIGTERM);

    const QStringList copies = contentsCopies();
    ASSERT_EQ(copies.size(), 1);
    // Two Deletes in all: with 5 rows at the start, the saved file has 4 and the new copy 3. A
    // count of rows - 1 would mean that the copy holds the saved state and not the change.
    EXPECT_EQ(RowsIn(copies[0]), rows - 2) << "the user's own change was not kept";
    expectTheUsers(copies[0]);
    // app_ can be started again because endBy waited for its first process to finish.
    launchAsUser(app_);
    EXPECT_TRUE(shows(app_, QStringLiteral("a.HMpennyroll*")));
}

// What the root run made in the home (its log, its settings, their folders)
// is the user's, whose own run then writes its log and keeps its settings.
TEST_F(RootThenUserTest, TheUsersOwnRunsWriteTheirLogAndKeepTheirSettingsAfterIt) {
    registerNamed(QStringLiteral("a.HMpennyroll"));
    registerNamed(QStringLiteral("b.HMpennyroll"));
    giveHomeToUser();
    launch(app_, {"a.HMpennyroll"});
    ASSERT_TRUE(shows(app_, QStringLiteral("a.HMpennyroll")));
    endBy(app_, SIGTERM);
    // Compared with an empty list and not tested with isEmpty, so a failure prints the paths that
    // are not the user's.
    EXPECT_EQ(notTheUsers(), QStringList()) << "left by the root run";

    // Opens b, which root's run did not have, so finding b in the settings below proves that the
    // user's run wrote them.
    launchAsUser(relaunched_, {QStringLiteral("b.HMpennyroll")});
    ASSERT_TRUE(shows(relaunched_, QStringLiteral("b.HMpennyroll")));
    endBy(relaunched_, SIGTERM);
    const QString said = QString::fromLocal8Bit(relaunched_.readAllStandardError());
    EXPECT_FALSE(said.contains(QStringLiteral("can't"))) << said.toStdString();
    EXPECT_TRUE(private_home::ReopenedFiles(home_.path()).contains(QStringLiteral("b.HMpennyroll")))
        << "the user's settings were not kept";
    // One line from root's run and one from the user's. A user's run that couldn't add to root's
    // log would leave the count at 1.
    EXPECT_EQ(private_home::LogText(home_.path()).count(QStringLiteral("Quit on SIGTERM")), 2)
        << "the user's run did not write the log";
}

}  // namespace
