// Files handed to the running copy with tabs on, some of them open already:
// the file named last is the tab shown. The tabs come forward in the order
// named, so no tab is shown and hidden again at once (a window system may
// then lose the window's showing, and leave the group with none shown).

#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>

#include <ostream>

namespace register_testing {
namespace {

struct Request {
    const char* name;
    QStringList named;  // "+" before a name: a file not open yet
    QString front;
};

void PrintTo(const Request& r, std::ostream* out) {
    *out << r.name;
}

const Request kRequests[] = {
    {"a new file, then an open one", {"+D", "A"}, "A"},
    {"an open file, then a new one", {"A", "+D"}, "D"},
    {"new, open, new", {"+D", "B", "+E"}, "E"},
    {"open ones only", {"B", "A"}, "A"},
};

class FrontAfterOpenTest : public WindowTabsTest, public testing::WithParamInterface<Request> {
  protected:
    static QString nameOf(QMainWindow* window) {
        return window ? QFileInfo(controllerOf(window)->filePath()).completeBaseName()
                      : QStringLiteral("none");
    }
    // The tab the group shows and the register windows the user sees.
    QString shown() {
        QStringList names;
        for (QMainWindow* window : shownWindows()) {
            names.append(nameOf(window));
        }
        return nameOf(window_tabbing::tabGroup(windows[0])->selectedWindow()) + u'/' + names.join(u',');
    }
};

TEST_P(FrontAfterOpenTest, TheFileNamedLastIsTheTabShown) {
    const Request& request = GetParam();
    openThreeTabs();
    QStringList handed;
    for (const QString& name : request.named) {
        handed.append(name.startsWith(u'+') ? copyOfFixture(name.mid(1))
                                            : paths[int(name.at(0).unicode() - u'A')]);
    }
    app->handleOpenRequest(handed);
    // What the request defers runs with the events already posted.
    Settle();
    EXPECT_TRUE(testing_support::BecomesEqual([&] { return shown(); }, request.front + u'/' + request.front));
}

INSTANTIATE_TEST_SUITE_P(Requests, FrontAfterOpenTest, testing::ValuesIn(kRequests));

}  // namespace
}  // namespace register_testing
