/*
 * Drives the preferences window with keys, clicks and its colour and font panels, and also calls
 * the controller's actions directly with no window shown. A change travels from a control through
 * the controller to the preferences object, and from there to the stored defaults, the model
 * settings and the notifications. The tests check these ends separately, because one can be
 * updated while another is missed. The window reads its values when it is shown, so a test
 * prepares them first and then calls show(). The fixture builds the defaults, the preferences and
 * the controller in that order and takes them down in reverse.
 */
#include "tests/register/prefs/pref_test_support.h"

#include "foundation/graphics/font_helpers.h"
#include "register/app/pref_controller.h"
#include "register/app/pref_window.h"
#include "register/prefs/print_settings_archive.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using pref_testing::PrefTest;

namespace {

// Holds preferences and a controller of its own over the defaults of PrefTest, so that no test
// sees another's settings.
class PrefWindowTest : public PrefTest {
  protected:
    void SetUp() override {
        // The base class has to run first, since the preferences are built on its defaults_ and
        // the controller on the preferences.
        PrefTest::SetUp();
        preferences_ = std::make_unique<PRPreferences>(*defaults_);
        prefs_ = std::make_unique<PRPrefController>(*preferences_);
    }

    void TearDown() override {
        // The reverse of SetUp(): the controller refers to the preferences, and they refer to the
        // defaults that the base class clears away.
        prefs_.reset();
        preferences_.reset();
        PrefTest::TearDown();
    }

    PRPrefWindow& show() {
        prefs_->showPreferences();
        PRPrefWindow& window = *prefs_->window();
        // Focus and key presses need an active window. EXPECT is used because GoogleTest's ASSERT
        // macros return without a value, which a function with a result does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // Types into a custom field and leaves it with Tab, as a user would.
    void typeName(QLineEdit* field, const QString& text) {
        field->setFocus();
        // Select all and Delete empty the field first. With an empty text nothing is typed after
        // that, so the call clears the field; Tab then takes the focus away, which commits it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    // Reads the stored list, not g_typeNames, so a name that reached the model but was not saved
    // shows up as a failure.
    QStringList storedNames() const {
        return defaults_->stringList(QStringLiteral("hmpennyroll.customTypes"));
    }

    std::unique_ptr<PRPreferences> preferences_;
    std::unique_ptr<PRPrefController> prefs_;
};

// Ties a check box to its key and its getter through pointers to members, so one loop can cover
// all the boxes. whenMissing is the value expected while the key is absent.
struct BoxCase {
    QCheckBox* PRPrefWindow::*box;
    const char* key;
    bool (PRPreferences::*get)() const;
    bool whenMissing;
};

// Three settings are on while their key is absent: completion, backups and sorting on a date
// change. A new check box needs a row here to be covered by the loops below.
const BoxCase kBoxCases[] = {
    {&PRPrefWindow::sortWithEntryBox, "com.harrowmint.pennyroll.sortEntryDate", &PRPreferences::sortWithEntry,
     false},
    {&PRPrefWindow::matchCaseBox, "com.harrowmint.pennyroll.matchCase", &PRPreferences::matchCase, false},
    {&PRPrefWindow::hideExtensionBox, "hmpennyroll.hideExtension", &PRPreferences::hideExtension, false},
    {&PRPrefWindow::redNegativesBox, "hmpennyroll.redNegs", &PRPreferences::redNegatives, false},
    {&PRPrefWindow::autoCompleteBox, "com.harrowmint.pennyroll.autoComplete", &PRPreferences::autoComplete,
     true},
    {&PRPrefWindow::makeBackupBox, "hmpennyroll.makeBackup", &PRPreferences::makeBackup, true},
    {&PRPrefWindow::sortDateChangeBox, "hmpennyroll.sortDateChange", &PRPreferences::sortDateChange, true},
};

}  // namespace

TEST_F(PrefWindowTest, ShowsTheCurrentSettings) {
    // The first name is left empty on purpose: "bank" must appear in the second field, so names
    // keep their slots and do not move up.
    SetCustomTypeNames({QString(), QStringLiteral("bank")});
    KLWindowTabManager::sharedInstance().setTabOverride(2);
    PRPrefWindow& window = show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Preferences"));
    for (const BoxCase& c : kBoxCases) {
        EXPECT_EQ((window.*c.box)->isChecked(), c.whenMissing) << c.key;
    }
    EXPECT_EQ(window.customFields[0]->text(), QString());
    EXPECT_EQ(window.customFields[1]->text(), QStringLiteral("bank"));
    // The star marks a letter that a custom name shares with a name already there; "bank" turns b
    // into b*.
    EXPECT_EQ(window.triggerField->text(), QStringLiteral("a b* c d m t v"));
    EXPECT_EQ(window.tabOverrideMatrix->checkedId(), 2);
    // Only the end of the text is compared, because the family name depends on the fonts
    // installed.
    EXPECT_TRUE(window.fontSample->text().endsWith(QStringLiteral(" 12.0 point")));
    EXPECT_EQ(window.fontSample->font(), preferences_->printFont());
    EXPECT_EQ(window.fontSample->alignment(), Qt::AlignCenter);
}

TEST_F(PrefWindowTest, EachCheckBoxStoresItsSettingAtOnce) {
    PRPrefWindow& window = show();
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.key);
        QCheckBox* box = window.*c.box;
        box->setFocus();
        // The first change is made by keyboard and the second by mouse, so both ways are covered
        // and the setting ends where it began.
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ((preferences_.get()->*c.get)(), !c.whenMissing);
        // A missing key could also read as a plain value, so its presence is checked separately.
        EXPECT_TRUE(defaults_->contains(QString::fromLatin1(c.key)));
        EXPECT_EQ(defaults_->boolean(QString::fromLatin1(c.key)), !c.whenMissing);
        // Clicks near the left end, on the indicator itself. A check box can be wider than its
        // label, and a click in the middle could then land where it does not react.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
        EXPECT_EQ(defaults_->boolean(QString::fromLatin1(c.key)), c.whenMissing);
    }
    // Two changes each: the case rule re-sorts, red negatives redraw.
    EXPECT_EQ(casePosts_, 2);
    // These are totals over all seven boxes, so the other five post neither notification.
    EXPECT_EQ(redrawPosts_, 2);
}

// One click from the default state flips each value: backups and sorting on a date change go from
// on to off, and the other three from off to on.
TEST_F(PrefWindowTest, CheckBoxesReachTheModelSettings) {
    PRPrefWindow& window = show();
    window.matchCaseBox->click();
    window.makeBackupBox->click();
    window.hideExtensionBox->click();
    window.sortWithEntryBox->click();
    window.sortDateChangeBox->click();
    EXPECT_TRUE(registerSettings().matchCase);
    EXPECT_FALSE(registerSettings().makeBackup);
    EXPECT_TRUE(registerSettings().hideExtension);
    EXPECT_TRUE(registerSettings().sortWithEntry);
    EXPECT_FALSE(registerSettings().sortDateChange);
}

TEST_F(PrefWindowTest, TypedCustomNameIsCleanedStoredAndListed) {
    PRPrefWindow& window = show();
    // The custom fields map to g_typeNames from index 7, so field 0 is 7 and field 3 is 10. The
    // name is trimmed and put in lower case, and the field is rewritten to show the result.
    typeName(window.customFields[0], QStringLiteral("  Cash  "));
    EXPECT_EQ(g_typeNames[7], QStringLiteral("cash"));
    EXPECT_EQ(window.customFields[0]->text(), QStringLiteral("cash"));
    EXPECT_EQ(window.triggerField->text(), QStringLiteral("a b c* d m t v"));
    EXPECT_EQ(storedNames(), QStringList({"cash"}));
    EXPECT_FALSE(prefs_->editingStarted());

    // The two spaces inside the name become one, so cleaning covers more than the ends.
    typeName(window.customFields[3], QStringLiteral("Petty  Cash"));
    EXPECT_EQ(g_typeNames[10], QStringLiteral("petty cash"));
    // The stored list leaves out the empty fields: names in fields 0 and 3 give two entries, not
    // four.
    EXPECT_EQ(storedNames(), QStringList({"cash", "petty cash"}));
    // Petty cash brings a new letter, so p is added in its alphabetical place without a star,
    // while c keeps the star it got from cash.
    EXPECT_EQ(window.triggerField->text(), QStringLiteral("a b c* d m p t v"));
}

TEST_F(PrefWindowTest, EmptiedCustomFieldRemovesTheName) {
    SetCustomTypeNames({QStringLiteral("cash"), QStringLiteral("bank")});
    PRPrefWindow& window = show();
    // Spaces alone count as empty: the slot becomes nullopt and not an empty string.
    typeName(window.customFields[1], QStringLiteral("   "));
    EXPECT_EQ(g_typeNames[8], std::nullopt);
    EXPECT_EQ(window.customFields[1]->text(), QString());
    EXPECT_EQ(storedNames(), QStringList({"cash"}));
    typeName(window.customFields[0], QString());
    // With the last name gone the key is removed instead of storing an empty list.
    EXPECT_FALSE(defaults_->contains(QStringLiteral("hmpennyroll.customTypes")));
    EXPECT_EQ(window.triggerField->text(), QStringLiteral("a b c d m t v"));
}

TEST_F(PrefWindowTest, LeavingAFieldWithoutTypingChangesNothing) {
    // Written straight into the table, with capitals that cleaning would lower. If merely leaving
    // the field committed it, the name would turn into "odd case".
    g_typeNames[7] = QStringLiteral("Odd Case");
    PRPrefWindow& window = show();
    window.customFields[0]->setFocus();
    QTest::keyClick(window.customFields[0], Qt::Key_Tab);
    EXPECT_EQ(g_typeNames[7], QStringLiteral("Odd Case"));
    EXPECT_FALSE(defaults_->contains(QStringLiteral("hmpennyroll.customTypes")));
}

TEST_F(PrefWindowTest, ClosingTheWindowKeepsTheNameBeingTyped) {
    PRPrefWindow& window = show();
    window.customFields[2]->setFocus();
    QTest::keyClicks(window.customFields[2], QStringLiteral("Euro"));
    // The field still has the focus and no Tab was pressed, so closing itself has to commit the
    // text.
    window.close();
    EXPECT_EQ(g_typeNames[9], QStringLiteral("euro"));
    EXPECT_EQ(storedNames(), QStringList({"euro"}));
}

TEST_F(PrefWindowTest, SavingAtQuitKeepsTheNameBeingTyped) {
    PRPrefWindow& window = show();
    window.customFields[1]->setFocus();
    QTest::keyClicks(window.customFields[1], QStringLiteral("Bank"));
    // Here the window stays open. Saving must fetch the text from the field being edited, and
    // reread() shows that it went all the way to the stored settings.
    prefs_->savePreferences();
    EXPECT_EQ(g_typeNames[8], QStringLiteral("bank"));
    EXPECT_EQ(reread()->stringList(QStringLiteral("hmpennyroll.customTypes")), QStringList({"bank"}));
}

TEST_F(PrefWindowTest, ResetHighlightRestoresAndStoresTheDefault) {
    // Starts from blue, since resetting a colour that is already the default would prove nothing.
    preferences_->setHighlightColor(QColor(0, 0, 255));
    PRPrefWindow& window = show();
    QTest::mouseClick(window.resetHighlightButton, Qt::LeftButton);
    EXPECT_EQ(preferences_->highlightKolor(), kDefaultHighlightKolor);
    EXPECT_EQ(preferences_->highlightColor(), QColor(245, 245, 77));
    EXPECT_EQ(defaults_->string(QStringLiteral("hmpennyroll.highlightColor")),
              QStringLiteral("{245, 245, 77}"));
    EXPECT_EQ(redrawPosts_, 1);
    // Samples the middle of the 36 by 14 swatch, away from any border.
    const QImage swatch = window.colorButton->icon().pixmap(36, 14).toImage();
    EXPECT_EQ(QColor(swatch.pixel(18, 7)), QColor(245, 245, 77));
}

TEST_F(PrefWindowTest, ColourButtonAppliesTheChosenColourLive) {
    PRPrefWindow& window = show();
    window.colorButton->click();
    auto* panel = window.findChild<QColorDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentColor(), QColor(245, 245, 77));
    panel->setCurrentColor(QColor(0, 128, 0));
    // The colour value holds red in its lowest byte and green in the next, so a green of 128
    // appears as 0x80 in the second byte.
    EXPECT_EQ(preferences_->highlightKolor(), 0x64008000u);
    EXPECT_EQ(defaults_->string(QStringLiteral("hmpennyroll.highlightColor")), QStringLiteral("{0, 128, 0}"));
    // At least one, because the panel may report a single change more than once.
    EXPECT_GE(redrawPosts_, 1);
    // Changes apply while the panel is open, so cancelling has to bring back the colour from
    // before it opened.
    panel->reject();
    EXPECT_EQ(preferences_->highlightKolor(), kDefaultHighlightKolor);
}

TEST_F(PrefWindowTest, ChoosingATabOverrideRowStoresIt) {
    PRPrefWindow& window = show();
    EXPECT_EQ(window.tabOverrideMatrix->checkedId(), 0);
    // Begins with 2 because row 0 is already chosen, and clicking it first would change nothing.
    for (const int row : {2, 1, 0}) {
        QTest::mouseClick(window.tabOverrideMatrix->button(row), Qt::LeftButton);
        EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), row);
        EXPECT_EQ(defaults_->integer(QStringLiteral("hmpennyroll.tabOverride")), row);
    }
    // Arrow keys move through the rows too.
    window.tabOverrideMatrix->button(0)->setFocus();
    QTest::keyClick(window.tabOverrideMatrix->button(0), Qt::Key_Down);
    EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), 1);
}

TEST_F(PrefWindowTest, AnOverrideOutsideTheRowsSelectsNone) {
    KLWindowTabManager::sharedInstance().setTabOverride(7);
    PRPrefWindow& window = show();
    // QButtonGroup reports -1 when no button is checked. Showing the window must not overwrite the
    // value 7 just because no row stands for it.
    EXPECT_EQ(window.tabOverrideMatrix->checkedId(), -1);
    EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), 7);
}

TEST_F(PrefWindowTest, FontPanelChangesThePrintFontAndCancelRestoresIt) {
    PRPrefWindow& window = show();
    const QFont original = preferences_->printFont();
    // The panel is created as a child of the window on this click, which is how findChild() can
    // reach it below.
    window.selectFontButton->click();
    auto* panel = window.findChild<QFontDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentFont().pointSizeF(), 12.0);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(20);
    panel->setCurrentFont(chosen);
    // The font takes effect before the panel is accepted, so the sample and the stored data must
    // follow at once.
    EXPECT_EQ(preferences_->printFont().pointSizeF(), 20.0);
    EXPECT_TRUE(window.fontSample->text().endsWith(QStringLiteral(" 20.0 point")));
    EXPECT_FALSE(defaults_->data(QStringLiteral("com.harrowmint.pennyroll.printFont")).isEmpty());
    panel->reject();
    EXPECT_EQ(preferences_->printFont().pointSizeF(), original.pointSizeF());
    EXPECT_TRUE(window.fontSample->text().endsWith(QStringLiteral(" 12.0 point")));
}

TEST_F(PrefWindowTest, FontPanelOpensOnTheFaceThePrintFontIsDrawnIn) {
    PRPrefWindow& window = show();
    // QFontInfo tells which face is really drawn, which differs from the one asked for when that
    // is not installed. The panel should start on the face the user sees.
    const QFontInfo face(preferences_->printFont());
    window.selectFontButton->click();
    auto* panel = window.findChild<QFontDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->currentFont().family(), face.family());
    EXPECT_EQ(panel->currentFont().styleName(), face.styleName());
    EXPECT_EQ(panel->currentFont().italic(), face.italic());
    panel->reject();
}

// The window is no dialog, yet Return and Enter press the button that has
// the focus, as Space does.
TEST_F(PrefWindowTest, ReturnAndEnterPressTheFocusedButton) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        // Set back to blue in each round; otherwise the second key would find the default colour
        // already there and pass without pressing anything.
        preferences_->setHighlightColor(QColor(0, 0, 255));
        PRPrefWindow& window = show();
        window.resetHighlightButton->setFocus(Qt::TabFocusReason);
        // Having the focus makes the button the default one, which lets Return and Enter reach it.
        EXPECT_TRUE(window.resetHighlightButton->isDefault());
        // Key_Enter is the key on the number pad, so it is sent with the keypad modifier as a real
        // press would be.
        QTest::keyClick(window.resetHighlightButton, key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(preferences_->highlightKolor(), kDefaultHighlightKolor);
    }
}

TEST_F(PrefWindowTest, LabelsTakeTheKeyboardToTheirControls) {
    PRPrefWindow& window = show();
    // Alt with the label's letter must move the focus to the field that belongs to it.
    QTest::keyClick(&window, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.customFields[0]);
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.triggerField);
}

TEST_F(PrefWindowTest, EveryControlFitsAtTheMinimumSize) {
    PRPrefWindow& window = show();
    window.resize(window.minimumSize());
    // The layout places the controls while events are processed, so they are measured after that.
    QApplication::processEvents();
    EXPECT_LE(window.width(), 900);
    EXPECT_LE(window.height(), 700);
    // Looks at visible buttons and line edits; labels and containers are skipped.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible() ||
            !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control))) {
            continue;
        }
        // A control's own position is relative to its parent, so it is mapped to the window before
        // it is compared with the window's rectangle.
        const QRect inWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << control->metaObject()->className();
        // A control squeezed by the layout could lie inside the window and still cut off its text,
        // hence the check of the width.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->metaObject()->className();
    }
}

TEST_F(PrefWindowTest, SecondShowReusesTheWindow) {
    show();
    PRPrefWindow* first = prefs_->window();
    prefs_->window()->close();
    // Changed while the window is closed. The second show has to read the names again, even though
    // it reuses the same window with its old field contents.
    g_typeNames[8] = QStringLiteral("bank");
    show();
    EXPECT_EQ(prefs_->window(), first);
    EXPECT_EQ(first->customFields[1]->text(), QStringLiteral("bank"));
    EXPECT_EQ(first->triggerField->text(), QStringLiteral("a b* c d m t v"));
}

// The window and its panels come back on the screen when the place they
// had lies off it (a screen that got smaller, a place the window manager
// gave past its edge), smaller where they are larger than the screen.
TEST_F(PrefWindowTest, TheWindowAndItsPanelsOpenOnTheScreen) {
    struct Case {
        const char* name;
        // Opens the window, the Preferences open.
        std::function<QWidget*(PRPrefController& prefs)> open;
    };
    const Case cases[] = {
        {"Preferences",
         [](PRPrefController& prefs) -> QWidget* {
             prefs.showPreferences();
             return prefs.window();
         }},
        {"font panel",
         [](PRPrefController& prefs) -> QWidget* {
             prefs.window()->selectFontButton->click();
             return prefs.window()->findChild<QFontDialog*>();
         }},
        {"colour panel",
         [](PRPrefController& prefs) -> QWidget* {
             prefs.window()->colorButton->click();
             return prefs.window()->findChild<QColorDialog*>();
         }},
    };
    // The panels hang off the preferences window, so it must exist before their cases run.
    show();
    const QRect area = prefs_->window()->screen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.open(*prefs_);
        ASSERT_NE(window, nullptr);
        // The first place begins 40 pixels short of the bottom right corner, so nearly all of the
        // window hangs over: on an area 1000 wide, one of 400 would run from 959 to 1358. The
        // second is twice the size of the area and starts above and left of it, so it has to be
        // made smaller as well as moved.
        for (const QRect& away : {QRect(area.bottomRight() - QPoint(40, 40), window->size()),
                                  QRect(area.topLeft() - QPoint(900, 900), area.size() * 2)}) {
            // Hidden before it is moved, so that the next call opens it again and has a reason to
            // place it.
            window->hide();
            window->setGeometry(away);
            c.open(*prefs_);
            EXPECT_TRUE(area.contains(window->geometry()))
                << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
                << window->height();
            EXPECT_TRUE(window->isVisible());
        }
    }
}

// The window's actions, the window not shown.

TEST_F(PrefWindowTest, ColourActionsStoreTheColourAndRedraw) {
    preferences_->setHighlightColor(QColor(255, 0, 0));
    // No panel is open, so the action takes the colour already in the preferences. It is the
    // action that posts the redraw; setting the colour above posts none, as the count of 1 shows.
    prefs_->changeColor();
    // Red sits in the lowest byte, so pure red ends in 0000FF.
    EXPECT_EQ(preferences_->highlightKolor(), 0x640000FFu);
    EXPECT_EQ(defaults_->string(QStringLiteral("hmpennyroll.highlightColor")), QStringLiteral("{255, 0, 0}"));
    EXPECT_EQ(redrawPosts_, 1);

    prefs_->resetHighlight();
    EXPECT_EQ(preferences_->highlightKolor(), kDefaultHighlightKolor);
    EXPECT_EQ(preferences_->highlightColor(), QColor::fromRgbF(245 / 255.0f, 245 / 255.0f, 77 / 255.0f));
    EXPECT_EQ(defaults_->string(QStringLiteral("hmpennyroll.highlightColor")),
              QStringLiteral("{245, 245, 77}"));
    EXPECT_EQ(redrawPosts_, 2);
}

TEST_F(PrefWindowTest, CaseOptionPostsTheCaseNotificationWithoutObject) {
    prefs_->changeCaseOption();
    EXPECT_EQ(casePosts_, 1);
    EXPECT_EQ(caseObject_, nullptr);
}

TEST_F(PrefWindowTest, TabOverrideActionSetsTheManagerAndTheKey) {
    // Called without a window: the action must set the manager in use and store the key, without a
    // button to read the row from.
    prefs_->changeTabOverride(1);
    EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), 1);
    EXPECT_EQ(defaults_->integer(QStringLiteral("hmpennyroll.tabOverride")), 1);
}

TEST_F(PrefWindowTest, ChangeFontRefusesAFontWithoutSize) {
    QFont sized(QStringLiteral("DejaVu Sans"));
    sized.setPointSizeF(9);
    prefs_->changeFont(sized);
    EXPECT_EQ(preferences_->printFont().pointSizeF(), 9.0);
    // Decodes the stored bytes back into a font, which shows that they can be read and not merely
    // that something was written.
    EXPECT_EQ(
        FontFromData(defaults_->data(QStringLiteral("com.harrowmint.pennyroll.printFont")))->pointSizeF(),
        9.0);
    QFont pixelSized = sized;
    // A font sized in pixels reports a point size of -1. Such a font is refused whole, and the 9
    // point one stays in use.
    pixelSized.setPixelSize(20);
    prefs_->changeFont(pixelSized);
    EXPECT_EQ(preferences_->printFont().pointSizeF(), 9.0);
}
