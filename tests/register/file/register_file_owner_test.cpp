// Every file the program replaces goes the one way (ReplacementFile), and
// keeps its owner, group and mode whoever replaces it: root with a user's
// file (sudo -E, a root shell), and a member of a file's group writing into
// another's file.
#include "platform/files/private_folder.h"
#include "platform/files/safe_file_replace.h"
#include "platform/settings/user_defaults.h"
#include "register/model/register_document.h"
#include "shell/documents/print_view.h"
#include "shell/documents/recovery_copies.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;
using register_testing::ModalAlerts;

using testing_support::kOtherGroup;
using testing_support::kOtherUser;
using testing_support::StatusOf;

constexpr char kExtension[] = "HMpennyroll";

void GiveToOther(const QString& path, gid_t group, mode_t mode) {
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kOtherUser, group), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

size_t RowsIn(const QString& path) {
    PRDocument document;
    return document.loadNativeFile(path) ? size_t(document.checkingAccount().transactions().size()) : 0;
}

class OnePage : public KLPrintView {
  public:
    int pageCount(QPrinter&) override { return 1; }
    void drawPage(QPainter& painter, QPrinter&, int) override {
        painter.drawText(QPointF(100, 100), QStringLiteral("Acme"));
    }
};

// What a writer works with: a register, the folder its files go in, and the
// file it replaces there.
struct Place {
    PRDocument document;
    QString folder;
    QString path;
    // The name of the writer's own store: a settings domain, a copy's
    // identifier.
    QString name;
};

// A file the program replaces, made first as another user's: `place` names
// it, `make` writes the old file, `replace` writes the new one over it, and
// `isNew` tells what the file checked afterwards holds. For the backup, the
// file checked is the register's backup, the old file itself where it could
// keep its name and a copy of it made by the saver where the register was
// written in place.
struct Writer {
    const char* id;
    std::function<void(Place&)> place;
    std::function<bool(Place&)> make;
    std::function<bool(Place&)> replace;
    std::function<bool(const QString& checked)> isNew;
    bool checksTheBackup = false;
    // Why no group member can meet such a file; empty when one can.
    const char* noGroupMember = "";
};

void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.id;
}

void InFolder(Place& place, const char* name) {
    place.path = QDir(place.folder).filePath(QString::fromUtf8(name));
}

bool SaveRegister(Place& place) {
    return place.document.saveTo(place.path, false, false);
}

bool SaveRegisterAgain(Place& place) {
    place.document.checkingAccount().transactions().append(MakeRow(700, 20240302, "Refund"));
    return place.document.save();
}

// As root writes them in another user's home: the copies are that user's.
bool WriteRecoveryCopy(Place& place, const QByteArray& contents) {
    KLRecoveryCopies store(place.folder + QStringLiteral("/Recovery"),
                           OwnFilesOwner{kOtherUser, kOtherGroup});
    RecoveryInfo info;
    info.name = QStringLiteral("Untitled");
    info.written = QDateTime::currentDateTimeUtc();
    KLError error;
    return store.write(
        place.name, QString::fromLatin1(kExtension), info,
        [&contents](const QString& path, KLError*) { return Write(path, contents); }, &error);
}

QString FreshDomain() {
    static int count = 0;
    return QStringLiteral("com.harrowmint.owner%1").arg(++count);
}

const Writer kWriters[] = {
    {"RegisterSave", [](Place& place) { InFolder(place, "Home.HMpennyroll"); }, SaveRegister,
     SaveRegisterAgain, [](const QString& path) { return RowsIn(path) == 2; }},
    {"Backup", [](Place& place) { InFolder(place, "Home.HMpennyroll"); }, SaveRegister, SaveRegisterAgain,
     [](const QString& backup) { return RowsIn(backup) == 1; }, true},
    {"Export", [](Place& place) { InFolder(place, "Untitled Checking.txt"); },
     [](Place& place) { return Write(place.path, "old export\n"); },
     [](Place& place) { return place.document.exportToFolder(place.folder); },
     [](const QString& path) { return Read(path).contains("Acme"); }},
    {"Archive", [](Place& place) { InFolder(place, "Home 2020.HMpennyroll"); },
     [](Place& place) {
         PRDocument old;
         return old.saveTo(place.path, false, true);
     },
     [](Place& place) {
         place.document.checkingAccount().transactions().append(MakeRow(-300, 20200105, "Old"));
         return place.document.archiveToFile(place.path, 2020);
     },
     [](const QString& path) { return RowsIn(path) == 1; }},
    {"Settings",
     [](Place& place) {
         place.name = FreshDomain();
         place.path = KLUserDefaults(place.name).filePath();
     },
     [](Place& place) {
         return QDir().mkpath(QFileInfo(place.path).path()) && Write(place.path, "[General]\nkept=1\n");
     },
     [](Place& place) {
         KLUserDefaults defaults(place.name);
         defaults.setValue(QStringLiteral("new"), 2);
         return defaults.sync();
     },
     [](const QString& path) { return Read(path) == "[General]\nkept=1\nnew=2\n"; }},
    {"PdfPrint", [](Place& place) { InFolder(place, "Pennyroll \u2014 Home.pdf"); },
     [](Place& place) { return Write(place.path, "the old print"); },
     [](Place& place) {
         QPrinter printer;
         printer.setOutputFormat(QPrinter::PdfFormat);
         printer.setOutputFileName(place.path);
         OnePage view;
         return RunPrintOperation(view, printer);
     },
     [](const QString& path) { return Read(path).startsWith("%PDF"); }},
    {"RecoveryCopy",
     [](Place& place) {
         place.name = KLRecoveryCopies::newIdentifier();
         place.path =
             place.folder + QStringLiteral("/Recovery/") + place.name + u'.' + QLatin1String(kExtension);
     },
     [](Place& place) { return WriteRecoveryCopy(place, "the old copy"); },
     [](Place& place) { return WriteRecoveryCopy(place, "the new copy"); },
     [](const QString& path) { return Read(path) == "the new copy"; }, false,
     "the folder of recovery copies is its user's alone (mode 0700)"},
};

// Who replaces the file, and how the old one is set.
struct Situation {
    const char* id;
    // A member of the file's group, without root's rights over files; else
    // root with them, over a file of another user and group.
    bool groupMember;
    mode_t mode;
};

void PrintTo(const Situation& situation, std::ostream* out) {
    *out << situation.id;
}

const Situation kSituations[] = {
    {"RootOverAnothers0600", false, 0600},
    {"RootOverAnothers0640", false, 0640},
    {"RootOverAnothers0644", false, 0644},
    {"GroupMemberOverGroupWritable0660", true, 0660},
};

class ReplacedFileOwnerTest : public testing::TestWithParam<std::tuple<Writer, Situation>> {};

// The file keeps its owner, group and mode, and holds the new contents:
// renamed in as a new file where its owner and group could be given, written
// into the old file where they could not. The backup is the old file itself,
// or a copy of it by the member who saved, with its group and mode.
TEST_P(ReplacedFileOwnerTest, KeepsItsOwnerGroupAndModeAndTakesTheNewContents) {
    const Writer& writer = std::get<0>(GetParam());
    const Situation& situation = std::get<1>(GetParam());
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    if (situation.groupMember && *writer.noGroupMember) {
        GTEST_SKIP() << writer.noGroupMember;
    }
    AlertRecorder registerAlerts;
    ModalAlerts alerts;
    QTemporaryDir folder;
    Place place;
    place.folder = folder.path();
    place.document.checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});
    writer.place(place);
    ASSERT_TRUE(writer.make(place));
    // The user's own group for a member, so that its rights let them write it.
    const gid_t group = situation.groupMember ? getegid() : kOtherGroup;
    GiveToOther(place.path, group, situation.mode);
    const ino_t old = StatusOf(place.path).st_ino;

    bool replaced = false;
    if (situation.groupMember) {
        testing_support::WithoutCapabilities({CAP_CHOWN, CAP_FOWNER, CAP_DAC_OVERRIDE},
                                             [&] { replaced = writer.replace(place); });
    } else {
        replaced = writer.replace(place);
    }

    ASSERT_TRUE(replaced) << alerts.shown.join(u'\n').toStdString();
    const QString checked = writer.checksTheBackup ? BackupPathBeside(place.path) : place.path;
    const struct stat after = StatusOf(checked);
    // A backup copy is made by the member, who can't give it another owner.
    const bool copiedByTheMember = writer.checksTheBackup && situation.groupMember;
    EXPECT_EQ(after.st_uid, copiedByTheMember ? geteuid() : kOtherUser);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, situation.mode);
    // Root's new file takes the name; a member's bytes go into the old file.
    const bool theOldFile = situation.groupMember != writer.checksTheBackup;
    EXPECT_EQ(after.st_ino == old, theOldFile);
    EXPECT_TRUE(writer.isNew(checked));
    const QStringList names = QDir(QFileInfo(place.path).path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(names.join(u' ').contains(u".tmp")) << names.join(u' ').toStdString();
    EXPECT_TRUE(registerAlerts.alerts.empty()) << registerAlerts.messages().join(u'\n').toStdString();
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.shown.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(WritersAndSituations, ReplacedFileOwnerTest,
                         testing::Combine(testing::ValuesIn(kWriters), testing::ValuesIn(kSituations)),
                         [](const testing::TestParamInfo<ReplacedFileOwnerTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).id) + "_" +
                                    std::get<1>(info.param).id;
                         });

}  // namespace
