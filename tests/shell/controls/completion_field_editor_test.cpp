#include "shell/controls/completion_field_editor.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include <memory>
#include <vector>

namespace {

class FakeCompletions : public KLCompletionDelegate {
  public:
    QStringList completions(KLCompletionFieldEditor&, const QStringList&, KLTextRange range,
                            int64_t* index) override {
        asked.push_back(range);
        *index = chosen;
        return proposals;
    }
    QStringList proposals;
    int64_t chosen = 0;
    std::vector<KLTextRange> asked;
};

class FakeView : public KLFieldEditorViewDelegate {
  public:
    void keyDown(QKeyEvent& event) override {
        keys.push_back(event.key());
        countsSeen.push_back(editor ? editor->handleKeyCount() : 0);
        if (onKey) {
            onKey(event);
        }
    }
    void insertTab(KLCompletionFieldEditor&) override { ++tabs; }
    bool hasMenuForEvent() const override { return offersMenu; }
    QMenu* menuForEvent(QContextMenuEvent&) override { return &menu; }
    bool hasTextViewDidChangeSelection() const override { return true; }
    void textViewDidChangeSelection(KLCompletionFieldEditor&) override { ++selectionChanges; }
    bool hasFieldEditorResigned() const override { return true; }
    void fieldEditorResigned(KLCompletionFieldEditor&) override { ++resigned; }

    KLCompletionFieldEditor* editor = nullptr;
    std::vector<int> keys;
    std::vector<uint64_t> countsSeen;
    std::function<void(QKeyEvent&)> onKey;
    int tabs = 0;
    bool offersMenu = false;
    int selectionChanges = 0;
    int resigned = 0;
    QMenu menu;
};

// The window around the editor: records the keys passed up to it.
class KeyRecorder : public QWidget {
  public:
    std::vector<int> keys;

  protected:
    // Modifier presses reach every parent; they say nothing here.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_Meta) {
            keys.push_back(event->key());
        }
    }
};

class CompletionFieldEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(300, 100);
        editor = new KLCompletionFieldEditor(&window);
        editor->setGeometry(10, 10, 200, 24);
        other = new QLineEdit(&window);
        other->setGeometry(10, 50, 200, 24);
        editor->setDelegate(&completions);
        view.editor = editor;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(editor->hasFocus());
    }
    // Types the text key by key, as the user would.
    void Type(const QString& text) { QTest::keyClicks(editor, text); }

    KeyRecorder window;
    KLCompletionFieldEditor* editor = nullptr;
    QLineEdit* other = nullptr;
    FakeCompletions completions;
    FakeView view;
};

TEST_F(CompletionFieldEditorTest, TypeAheadAppendsTheRestAndTypingReplacesIt) {
    Type("a");
    Type("b");
    completions.proposals = {"bcd"};
    editor->typeAhead();
    EXPECT_EQ(editor->text(), "abcd");
    EXPECT_EQ(editor->selectedText(), "cd");
    EXPECT_EQ(editor->selectionStart(), 2);
    ASSERT_EQ(completions.asked.size(), 1u);
    EXPECT_EQ(completions.asked[0], (KLTextRange{1, 1}));
    Type("x");
    EXPECT_EQ(editor->text(), "abx");
}

TEST_F(CompletionFieldEditorTest, TypeAheadLeavesTheTextAlone) {
    struct Case {
        const char* what;
        QStringList proposals;
        int64_t chosen;
        std::function<void(KLCompletionFieldEditor&)> prepare;
        QString expected;
    };
    const auto none = [](KLCompletionFieldEditor&) {};
    const std::vector<Case> cases = {
        {"insertion point not at the end",
         {"bcd"},
         0,
         [](KLCompletionFieldEditor& e) { e.setCursorPosition(1); },
         "ab"},
        {"a selection", {"bcd"}, 0, [](KLCompletionFieldEditor& e) { e.setSelection(0, 1); }, "ab"},
        {"a one-character proposal", {"b"}, 0, none, "ab"},
        {"no proposal", {}, 0, none, "ab"},
        {"a proposal for something else", {"xyz"}, 0, none, "ab"},
        {"an index past the end takes the first", {"bcd", "bee"}, 5, none, "abcd"},
        {"a proposal in other case", {"Bcd"}, 0, none, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->clear();
        Type("ab");
        completions.proposals = c.proposals;
        completions.chosen = c.chosen;
        c.prepare(*editor);
        editor->typeAhead();
        EXPECT_EQ(editor->text(), c.expected);
    }
}

TEST_F(CompletionFieldEditorTest, TypeAheadWorksOnWholeCodePoints) {
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the BMP: two UTF-16 units
    editor->insertText("a" + face);
    completions.proposals = {face + "ok"};
    editor->typeAhead();
    ASSERT_EQ(completions.asked.size(), 1u);
    EXPECT_EQ(completions.asked[0], (KLTextRange{1, 2}));
    EXPECT_EQ(editor->text(), "a" + face + "ok");
    EXPECT_EQ(editor->selectedText(), "ok");
}

TEST_F(CompletionFieldEditorTest, EditingMovingAndSelectingStopCompletion) {
    completions.proposals = {"bcd"};
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool stops;
    };
    QApplication::clipboard()->setText("pasted");
    for (const Case& c :
         {Case{"backspace", Qt::Key_Backspace, {}, true}, Case{"left", Qt::Key_Left, {}, true},
          Case{"forward delete", Qt::Key_Delete, {}, true},
          Case{"select all", Qt::Key_A, Qt::ControlModifier, true},
          Case{"paste", Qt::Key_V, Qt::ControlModifier, true}, Case{"home", Qt::Key_Home, {}, true},
          Case{"copy", Qt::Key_C, Qt::ControlModifier, false}}) {
        SCOPED_TRACE(c.what);
        editor->clear();
        Type("ab");
        ASSERT_TRUE(editor->allowCompletion());
        QTest::keyClick(editor, c.key, c.modifiers);
        EXPECT_EQ(editor->allowCompletion(), !c.stops);
    }
    // Stopped, neither the type-ahead nor the pop-up does anything.
    editor->clear();
    Type("ab");
    QTest::keyClick(editor, Qt::Key_Backspace);
    Type("b");
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Right);
    editor->typeAhead();
    editor->complete();
    EXPECT_EQ(editor->text(), "ab");
    EXPECT_EQ(editor->completionList(), nullptr);
    Type("b");
    editor->typeAhead();
    EXPECT_EQ(editor->text(), "abbcd");
}

TEST_F(CompletionFieldEditorTest, NavigationKeysGoToTheViewDelegate) {
    editor->setViewDelegate(&view);
    Type("ab");
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<Case> cases = {{Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier},
                                     {Qt::Key_Tab, {}},    {Qt::Key_Backtab, Qt::ShiftModifier},
                                     {Qt::Key_Home, {}},   {Qt::Key_End, {}},
                                     {Qt::Key_PageUp, {}}, {Qt::Key_PageDown, {}}};
    std::vector<int> expected;
    for (const Case& c : cases) {
        QTest::keyClick(editor, c.key, c.modifiers);
        expected.push_back(c.key);
    }
    EXPECT_EQ(view.keys, expected);
    EXPECT_EQ(view.countsSeen, std::vector<uint64_t>(cases.size(), 1));
    EXPECT_EQ(editor->handleKeyCount(), 0u);
    EXPECT_EQ(editor->text(), "ab");
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_TRUE(window.keys.empty());
    // The tab command itself, asked for by other means, is the view's too.
    ASSERT_TRUE(editor->allowCompletion());
    editor->insertTab();
    EXPECT_EQ(view.tabs, 1);
    EXPECT_FALSE(editor->allowCompletion());
}

TEST_F(CompletionFieldEditorTest, WithoutAViewDelegateTheEditorTakesTheNavigationKeys) {
    Type("abc");
    QTest::keyClick(editor, Qt::Key_Home);
    EXPECT_EQ(editor->cursorPosition(), 0);
    QTest::keyClick(editor, Qt::Key_End);
    EXPECT_EQ(editor->cursorPosition(), 3);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(editor->selectedText(), "abc");
    QSignalSpy returned(editor, &QLineEdit::returnPressed);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1);
    // Return goes on up after ending the editing, as for a dialog's default button.
    QTest::keyClick(editor, Qt::Key_PageDown);
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_Return, Qt::Key_PageDown}));
    editor->end(false);
    QTest::keyClick(editor, Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(editor->text(), "abc\t");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(CompletionFieldEditorTest, EscapeAndClearGoUpToTheViewAround) {
    editor->setViewDelegate(&view);
    Type("ab");
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClick(editor, Qt::Key_Clear, Qt::KeypadModifier);
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Clear}));
    EXPECT_TRUE(view.keys.empty());
    EXPECT_EQ(editor->text(), "ab");
}

TEST_F(CompletionFieldEditorTest, AKeyForAnEditorWithoutTheFocusPassesUntouched) {
    editor->setViewDelegate(&view);
    other->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &press);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(editor, &letter);
    EXPECT_TRUE(view.keys.empty());
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_Return, Qt::Key_X}));
}

TEST_F(CompletionFieldEditorTest, ReturnTabAndBacktabMakeACompletionFinal) {
    struct Case {
        KLTextMovement movement;
        bool isFinal;
        QString text;
        QString selected;
    };
    for (const Case& c :
         {Case{KLTextMovement::Right, false, "ac", ""}, Case{KLTextMovement::Other, false, "acme", "me"},
          Case{KLTextMovement::Return, false, "acme", ""}, Case{KLTextMovement::Tab, false, "acme", ""},
          Case{KLTextMovement::Backtab, false, "acme", ""}, Case{KLTextMovement::Other, true, "acme", ""}}) {
        SCOPED_TRACE(static_cast<int>(c.movement));
        editor->setText("ac");
        editor->insertCompletion("acme", {0, 2}, c.movement, c.isFinal);
        EXPECT_EQ(editor->text(), c.text);
        EXPECT_EQ(editor->selectedText(), c.selected);
        if (c.selected.isEmpty()) {
            EXPECT_EQ(editor->cursorPosition(), c.text.size());
        }
    }
}

TEST_F(CompletionFieldEditorTest, ThePopUpOffersTheDelegatesCompletionsOfTheWholeText) {
    completions.proposals = {"acme", "acorn"};
    Type("ac");
    editor->complete();
    ASSERT_NE(editor->completionList(), nullptr);
    EXPECT_TRUE(editor->completionList()->popup()->isVisible());
    EXPECT_EQ(completions.asked.back(), (KLTextRange{0, 2}));
    // Moving through the list shows each proposal, the typed part kept.
    Q_EMIT editor->completionList()->highlighted(QStringLiteral("acorn"));
    EXPECT_EQ(editor->text(), "acorn");
    EXPECT_EQ(editor->selectedText(), "orn");
    Q_EMIT editor->completionList()->highlighted(QStringLiteral("acme"));
    EXPECT_EQ(editor->text(), "acme");
    Q_EMIT editor->completionList()->activated(QStringLiteral("acme"));
    EXPECT_EQ(editor->text(), "acme");
    EXPECT_FALSE(editor->hasSelectedText());
}

TEST_F(CompletionFieldEditorTest, OneEditorPerWindowUntilReleasedOrTheWindowGoes) {
    auto first = std::make_unique<QWidget>();
    QPointer<KLCompletionFieldEditor> editorOfFirst =
        KLCompletionFieldEditor::completionFieldEditorForWindow(first.get());
    ASSERT_TRUE(editorOfFirst);
    EXPECT_EQ(KLCompletionFieldEditor::completionFieldEditorForWindow(first.get()), editorOfFirst);
    KLCompletionFieldEditor::releaseCompletionFieldEditorForWindow(first.get());
    EXPECT_FALSE(editorOfFirst);
    editorOfFirst = KLCompletionFieldEditor::completionFieldEditorForWindow(first.get());
    ASSERT_TRUE(editorOfFirst);
    first.reset();
    EXPECT_FALSE(editorOfFirst);
    // A window made later, even at the same address, gets an editor of its own.
    QWidget second;
    QPointer<KLCompletionFieldEditor> editorOfSecond =
        KLCompletionFieldEditor::completionFieldEditorForWindow(&second);
    ASSERT_TRUE(editorOfSecond);
    EXPECT_FALSE(editorOfSecond->allowCompletion());
    KLCompletionFieldEditor::releaseCompletionFieldEditorForWindow(&second);
    EXPECT_EQ(KLCompletionFieldEditor::completionFieldEditorForWindow(nullptr), nullptr);
}

TEST_F(CompletionFieldEditorTest, TabbingIntoTheEditorForwardsThatTabOnce) {
    editor->setText("abc");
    editor->setViewDelegate(&view);
    other->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->selectedText(), "abc");
    EXPECT_EQ(view.keys, std::vector<int>{Qt::Key_Tab});
    EXPECT_EQ(editor->handleKeyCount(), 0u);
}

TEST_F(CompletionFieldEditorTest, ATabTheViewIsHandlingIsNotForwardedAgain) {
    editor->setText("abc");
    editor->setViewDelegate(&view);
    // The view answers Tab by editing the same field again from the start.
    view.onKey = [this](QKeyEvent&) {
        other->setFocus(Qt::OtherFocusReason);
        editor->setFocus(Qt::TabFocusReason);
    };
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->selectedText(), "abc");
    EXPECT_EQ(view.keys, std::vector<int>{Qt::Key_Tab});
}

TEST_F(CompletionFieldEditorTest, TheViewHearsOfSelectionChanges) {
    editor->setViewDelegate(&view);
    Type("ab");
    const int afterTyping = view.selectionChanges;
    EXPECT_EQ(afterTyping, 2);
    editor->selectAll();
    EXPECT_EQ(view.selectionChanges, 3);
}

TEST_F(CompletionFieldEditorTest, TheViewHearsOfAResignOnlyWhenTheFocusLeaves) {
    editor->setViewDelegate(&view);
    Type("ab");
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_EQ(view.resigned, 0);
    EXPECT_TRUE(editor->allowCompletion());  // still the window's editor
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_TRUE(editor->allowCompletion());
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(view.resigned, 1);
    EXPECT_FALSE(editor->allowCompletion());
    // Taking the focus again starts without completion too.
    editor->insertText("c");
    ASSERT_TRUE(editor->allowCompletion());
    editor->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(editor->allowCompletion());
}

TEST_F(CompletionFieldEditorTest, TheContextMenuIsTheViewsOrTheEditingMenu) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
    editor->setViewDelegate(&view);
    view.offersMenu = true;
    EXPECT_EQ(editor->menuForEvent(event), &view.menu);
    view.offersMenu = false;
    Type("ab");
    QApplication::clipboard()->setText("cd");
    std::unique_ptr<QMenu> menu(editor->menuForEvent(event));
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) {
            paste = item;
        }
    }
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(editor->text(), "abcd");
    EXPECT_FALSE(editor->allowCompletion());
}

// An item delegate that edits its cells with the editor and completes as the
// user types, as a register table would.
class CompletingItemDelegate : public QStyledItemDelegate {
  public:
    explicit CompletingItemDelegate(KLCompletionDelegate* completions) : completions_(completions) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new KLCompletionFieldEditor(parent);
        editor->setDelegate(completions_);
        QObject::connect(editor, &QLineEdit::textEdited, editor, [editor] { editor->typeAhead(); });
        return editor;
    }

  private:
    KLCompletionDelegate* completions_;
};

TEST(CompletionFieldEditorItemTest, ServesAsATableCellEditor) {
    QStandardItemModel model(2, 1);
    QTableView table;
    FakeCompletions completions;
    completions.proposals = {"acme"};
    CompletingItemDelegate delegate(&completions);
    table.setItemDelegate(&delegate);
    table.setModel(&model);
    table.show();
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    table.edit(model.index(0, 0));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(dynamic_cast<KLCompletionFieldEditor*>(editor), nullptr);
    QTest::keyClicks(editor, "a");
    EXPECT_EQ(editor->text(), "acme");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(0, 0).data().toString(), "acme");
}

}  // namespace
