#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_support {

// An X server of the test's own (Xvfb) on a display no other one uses; it
// ends with the object.
class XTestDisplay {
  public:
    XTestDisplay() = default;
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;
    ~XTestDisplay();

    static bool serverInstalled();
    // NO, with the reason, when the server did not start.
    bool start(QString* failure);
    // ":N"
    const QString& name() const { return name_; }

  private:
    QProcess server_;
    QString name_;
};

// Runs the one test (Suite.Name) of this test program again as a child on
// the display, through Qt's X platform, with the variables added; NO, with
// its output, when it did not pass.
bool PassesOnDisplay(const QString& display, const QString& test, const QMap<QString, QString>& variables,
                     QByteArray* output);

// Another program holding a selection of the display: the stand-in that
// tests/support/selection_owner.cpp builds, run with the arguments it takes
// after the display and the selection. It ends with the object.
class SelectionOwner {
  public:
    SelectionOwner() = default;
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;
    ~SelectionOwner();

    // Returns once it holds the selection; NO, with the reason, when it
    // could not take it.
    bool start(const QString& display, const QString& selection, const QStringList& arguments,
               QString* failure);
    // The requests it got so far, each "TARGET PROPERTY".
    QStringList requests();

  private:
    QProcess process_;
    QStringList requests_;
};

}  // namespace testing_support
