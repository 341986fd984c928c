#pragma once

#include "tests/support/x_keys.h"
#include "tests/support/x_test_display.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// What a file holds; empty when it can't be read.
QByteArray FileBytes(const QString& path);

// Qt's GTK theme, which makes the file dialogs GTK's, is installed.
bool GtkThemeInstalled();

// A test of the built program, launched (and launched again) on an X display
// of the test's own with a private home, where xdotool types into it.
class LaunchedProgramTest : public testing::Test {
  protected:
    static constexpr int kPatienceMs = 60000;

    void SetUp() override;
    void TearDown() override;

    QString homeFile(const QString& name) const { return home_.filePath(name); }
    // A copy of the household register in the home.
    QString registerNamed(const QString& name);
    QStringList pathsOf(const QStringList& names) const;
    // Launches the program with those files of the home; with `gtkTheme`,
    // under Qt's GTK theme, as on GNOME: the file dialogs are GTK's.
    void launch(QProcess& program, const QStringList& names, bool gtkTheme = false);

    // Waits while the program runs; false when it ended or the wait was in vain.
    static bool whileRunning(QProcess& program, const std::function<bool()>& condition);
    // The program brings its windows forward one after the other, the last
    // one opened last: once it has the keyboard, keys reach none before it.
    bool focusComesTo(QProcess& program, const QString& title);
    // The dialog whose title is `title` has the keyboard.
    bool dialogComes(QProcess& program, const QString& title);

    // The program launch() starts: the built program unless a test names another build of it.
    QString executable_ = QStringLiteral(PR_APP_EXECUTABLE);
    QTemporaryDir home_;
    testing_support::XTestDisplay display_;
    std::unique_ptr<XKeys> keys_;
    QProcess app_;
    QProcess relaunched_;
};
