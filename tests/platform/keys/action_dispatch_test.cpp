/*
 * Checks how an action named by a string finds the object that performs it: the search starts at
 * the focused widget, climbs through its parents to the window and ends at the application's
 * responder. The fixture puts one field inside a panel and one outside it, so moving the focus
 * changes which responders are on the path. The test responders write what they perform to one
 * shared list, which setup empties before each test.
 */
#include "platform/keys/action_dispatch.h"

#include "platform/keys/text_edit_responder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>

#include <memory>

namespace {

// Answers the actions it was given and records the ones it performed.
class RecordingResponder : public KLActionResponder {
  public:
    RecordingResponder(QString name, QStringList actions, bool enabled = true)
        : name_(std::move(name)), actions_(std::move(actions)), enabled_(enabled) {}
    // Tests keep responders as locals that die before the fixture's widgets, so each one takes
    // itself out of the dispatch before its memory goes.
    ~RecordingResponder() override { action_dispatch::removeResponder(this); }

    bool respondsToAction(const QString& action) const override { return actions_.contains(action); }
    void performAction(const QString& action, QAction*) override { performed << name_ + ":" + action; }
    bool validateAction(const QString&, QAction*) override { return enabled_; }

    // Static, so one list keeps the order across several responders, with the name prefix telling
    // them apart, as in "panel:export". It outlives each test, which is why SetUp clears it.
    static inline QStringList performed;

  private:
    QString name_;
    QStringList actions_;
    bool enabled_;
};

class ActionDispatchTest : public testing::Test {
  protected:
    void SetUp() override {
        RecordingResponder::performed.clear();
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        panel_ = new QWidget;
        auto* panelLayout = new QVBoxLayout(panel_);
        field_ = new QLineEdit;
        panelLayout->addWidget(field_);
        layout->addWidget(panel_);
        other_ = new QLineEdit;
        layout->addWidget(other_);
        window_.setCentralWidget(central);
        window_.show();
        // The path is read from the focus, so each test starts with field_, panel_ and window_ on
        // it.
        field_->setFocus();
        action_dispatch::setApplicationResponder(&app_);
    }
    // Runs before app_ is destroyed, so the dispatch keeps no pointer to a member of a finished
    // fixture.
    void TearDown() override { action_dispatch::setApplicationResponder(nullptr); }

    QMainWindow window_;
    QWidget* panel_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLineEdit* other_ = nullptr;
    RecordingResponder app_{"app", {"export", "about", "quit"}};
};

TEST_F(ActionDispatchTest, ActionGoesToTheFirstControllerFromTheFocusUp) {
    RecordingResponder panelController("panel", {"export"});
    RecordingResponder windowController("window", {"export", "save"});
    action_dispatch::setResponder(panel_, &panelController);
    action_dispatch::setResponder(&window_, &windowController);

    // All three responders answer export and the nearest wins. The panel lacks save, so the window
    // gets it; about falls through to the application; unknown finds nobody and returns false.
    EXPECT_TRUE(action_dispatch::sendAction("export", &window_, nullptr));
    EXPECT_TRUE(action_dispatch::sendAction("save", &window_, nullptr));
    EXPECT_TRUE(action_dispatch::sendAction("about", &window_, nullptr));
    EXPECT_FALSE(action_dispatch::sendAction("unknown", &window_, nullptr));
    EXPECT_EQ(RecordingResponder::performed, QStringList({"panel:export", "window:save", "app:about"}));

    // With the focus outside the panel its controller is not asked.
    other_->setFocus();
    action_dispatch::sendAction("export", &window_, nullptr);
    EXPECT_EQ(RecordingResponder::performed.last(), "window:export");
}

TEST_F(ActionDispatchTest, ChainListsEachControllerOnceAndTheApplicationLast) {
    RecordingResponder windowController("window", {"save"});
    action_dispatch::setResponder(panel_, &windowController);
    // The same controller now sits on two levels of the path but is expected once, at its first
    // place.
    action_dispatch::setResponder(&window_, &windowController);
    // The focused field answers the edit commands itself, first.
    EXPECT_EQ(action_dispatch::responderChain(&window_),
              QList<KLActionResponder*>({TextEditResponderFor(field_), &windowController, &app_}));
    EXPECT_EQ(action_dispatch::responderChain(nullptr), QList<KLActionResponder*>({&app_}));
}

TEST_F(ActionDispatchTest, ValidationIsTheTargetsAndNoTargetMeansDisabled) {
    RecordingResponder windowController("window", {"save"}, false);
    action_dispatch::setResponder(&window_, &windowController);
    // The window answers save and refuses it, which settles the result. It does not know quit, so
    // that goes on to the application, which allows it.
    EXPECT_FALSE(action_dispatch::validateAction("save", &window_, nullptr));
    EXPECT_TRUE(action_dispatch::validateAction("quit", &window_, nullptr));
    EXPECT_FALSE(action_dispatch::validateAction("unknown", &window_, nullptr));
}

TEST_F(ActionDispatchTest, ControllersLeaveTheChainWithTheirWidgetOrThemselves) {
    auto controller = std::make_unique<RecordingResponder>("panel", QStringList{"export"});
    action_dispatch::setResponder(panel_, controller.get());
    controller.reset();
    EXPECT_EQ(action_dispatch::responder(panel_), nullptr);

    RecordingResponder fieldController("field", {"export"});
    auto* doomed = new QLineEdit(panel_);
    action_dispatch::setResponder(doomed, &fieldController);
    // The reverse order of the case above: the widget goes first while its controller lives on. An
    // export sent afterwards must pass the empty path and reach the application.
    delete doomed;
    EXPECT_EQ(action_dispatch::responder(doomed), nullptr);
    action_dispatch::sendAction("export", &window_, nullptr);
    EXPECT_EQ(RecordingResponder::performed, QStringList({"app:export"}));
}

}  // namespace
