// The help window's toolbar, menu commands and their validation: finding,
// zoom, the font, speech, copying and saving a copy of the help package.

#include "foundation/environment/kernel.h"
#include "foundation/files/file_helpers.h"
#include "foundation/strings/string_helpers.h"
#include "help/help_commands.h"
#include "help/help_resource.h"
#include "help/help_settings.h"
#include "help/help_topics.h"
#include "help/help_window_controller.h"
#include "platform/base/system_beep.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/settings/user_defaults.h"
#include "shell/app/framework_menus.h"
#include "shell/commands/framework_commands.h"
#include "shell/controls/popup_button.h"
#include "shell/controls/search_field.h"
#include "shell/images/named_images.h"
#include "shell/services/shared_panels.h"
#include "shell/services/speech_manager.h"
#include "shell/services/workspace_reveal.h"
#include "shell/toolbar/toolbar_view.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_segments.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/find_state.h"
#include "text/model/font_names.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"
#include "text/model/text_store.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Room around the note that a search found nothing.
constexpr int kNothingFoundMargin = 6;

// Each record's place here has no bearing on the toolbar's layout, which defaultToolbarItems
// gives. The segment items carry 1 (Navigate), 3 (Find Next) and 2 (Topic), the same numbers
// tabsForSegments and tabWasSelected switch on as bar tags, so a number changed here must change
// there too. Those items name no command: their clicks arrive through tabWasSelected, while the
// others' command names are told apart in toolbarAction.
const ToolbarItemRecord kHelpToolbarItems[] = {
    {kToolbarFlexibleSpaceItem, nullptr, nullptr, "Flexible Space", nullptr, nullptr, 0, {0, 0}, 0, 0, 0},
    {help_toolbar::kExportItem,
     "NSFolder",
     "Export",
     nullptr,
     help_command::kSaveHelpFile,
     "Save a copy of the help file in Varnik Penna format",
     0,
     {0, 0},
     0,
     0,
     0},
    {help_toolbar::kSearchItem,
     "NSSearchField",
     nullptr,
     "Search",
     help_command::kQuickSearch,
     nullptr,
     0,
     {1, 1},
     0,
     0,
     1},
    {help_toolbar::kFontsItem,
     "FontTool",
     "Fonts",
     nullptr,
     help_command::kShowFonts,
     "Show or hide the font panel",
     0,
     {0, 0},
     0,
     0,
     0},
    {help_toolbar::kNavigateItem,
     "KLToolbarSegments",
     "Navigate",
     nullptr,
     nullptr,
     nullptr,
     1,
     {61, 19},
     0,
     0,
     0},
    {help_toolbar::kFindNextItem,
     "KLToolbarSegments",
     "Find Next",
     nullptr,
     nullptr,
     nullptr,
     3,
     {61, 19},
     0,
     0,
     0},
    {help_toolbar::kTopicItem, "KLToolbarSegments", "Topic", nullptr, nullptr, nullptr, 2, {61, 19}, 0, 0, 0},
    {help_toolbar::kZoomItem,
     "NSPopUpButton",
     "Zoom",
     nullptr,
     help_command::kChangeZoom,
     "Change page magnification",
     0,
     {80, 25},
     0,
     0,
     0},
};

// Must stay in ascending order: zoomIn and zoomOut search it with std::lower_bound. It also
// supplies the zoom pop-up's entries, so a value added here appears in the menu and as a step of
// both commands.
constexpr std::array<double, 10> kZoomValues = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};

// Bit 3 of searchOptionMask_, the fourth title in buildMenus. It travels to performFind as an
// argument of its own instead of as an engine option.
constexpr uint64_t kFromStartOption = 8;

// The selection's bits for validation.
constexpr uint32_t kCaretSelectionBit = 0x100;
// Copy is enabled by this bit; the caret and picture bits are what turn Start Speaking off.
constexpr uint32_t kRangeSelectionBit = 0x200;
constexpr uint32_t kPictureSelectionBit = 0x400;
// Bits 0 to 3 of searchOptionMask_ stand for Whole Word, Ignore Case, Wrap Around and From Start,
// in the order of the titles in buildMenus. The initial mask of 10 is binary 1010, so Ignore Case
// and From Start begin switched on.
constexpr int kSearchOptionBits = 4;

// The engine's find options never hold "from the start".
uint32_t EngineFindOptions(uint64_t mask) {
    // With the initial mask of 10, clearing 8 leaves 2, so the engine sees Ignore Case alone.
    return uint32_t(mask & ~kFromStartOption);
}

// Special characters of a find text as the caret codes a user types.
QString CaretCoded(const QString& text) {
    // Built for useSelectionForFind, which shows the selected text in the search field, where a
    // tab or a paragraph end could not be seen or typed. A selection of "a", a tab and "b" becomes
    // "a^tb".
    QString coded;
    for (const QChar ch : text) {
        switch (ch.unicode()) {
            case 0x0001:
                coded += QLatin1String("^g");
                break;
            case 0x0002:
                coded += QLatin1String("^c");
                break;
            case 0x0003:
                coded += QLatin1String("^d");
                break;
            case 0x0004:
                coded += QLatin1String("^>");
                break;
            case 0x0009:
                coded += QLatin1String("^t");
                break;
            case 0x000A:
                coded += QLatin1String("^p");
                break;
            case 0x000B:
                coded += QLatin1String("^m");
                break;
            case 0x000C:
                coded += QLatin1String("^n");
                break;
            case u'^':
                // A literal caret is doubled, or together with the letter after it it would read
                // as one of the codes above: "^t" in the text becomes "^^t", not a tab.
                coded += QLatin1String("^^");
                break;
            case 0x00AD:
                coded += QLatin1String("^-");
                break;
            case 0x2028:
                coded += QLatin1String("^l");
                break;
            default:
                coded += ch;
        }
    }
    return coded;
}

bool HoldsParagraphBreak(const QString& text) {
    // One such character anywhere in the text is enough. validateAction uses this to keep Find
    // Previous disabled for a text search that spans a break.
    return std::any_of(text.begin(), text.end(), [](QChar ch) {
        return ch == QChar(0x0001) || ch == QChar(0x000A) || ch == QChar(0x000B) || ch == QChar(0x000C);
    });
}

// Copies a folder and everything in it; false at the first failure.
bool CopyFolder(const QString& from, const QString& to) {
    // mkdir also fails when the folder already exists, so a copy never merges into something that
    // is there. The caller has to pass a fresh name.
    if (!QDir().mkdir(to)) {
        return false;
    }
    // System takes in broken links, which must fail the copy, not vanish.
    QDirIterator items(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    // A folder has to come out of the iterator before its contents, because the target folder is
    // made when its own entry is met and the files inside are copied into it afterwards.
    while (items.hasNext()) {
        const QString source = items.next();
        // The path below the source root is kept: with from "/a/H", the item "/a/H/img/x.png" goes
        // to "img/x.png" under the target.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        const bool ok = items.fileInfo().isDir() ? QDir().mkdir(target) : QFile::copy(source, target);
        // What was copied so far stays on disk; removing it is left to the caller, as saveHelpCopy
        // does with its partial folder.
        if (!ok) {
            return false;
        }
    }
    return true;
}

KLSearchField* SearchFieldOf(KLToolbarView* toolbar) {
    // Null when the toolbar has no view for the search command or the view is of another class, so
    // callers test the result before use.
    return qobject_cast<KLSearchField*>(
        toolbar->viewForAction(QString::fromLatin1(help_command::kQuickSearch)));
}

}  // namespace

// --- Toolbar delegate

QStringList KLLumovexHelpWC::defaultToolbarItems() {
    // The order here is the order of the items on the toolbar. The flexible space pushes Find Next
    // and the search field to the far end.
    return {QString::fromLatin1(help_toolbar::kNavigateItem), QString::fromLatin1(help_toolbar::kZoomItem),
            QString::fromLatin1(help_toolbar::kFontsItem),    QString::fromLatin1(help_toolbar::kTopicItem),
            QString::fromLatin1(help_toolbar::kExportItem),   QString::fromLatin1(kToolbarFlexibleSpaceItem),
            QString::fromLatin1(help_toolbar::kFindNextItem), QString::fromLatin1(help_toolbar::kSearchItem)};
}

uint64_t KLLumovexHelpWC::numberOfToolbarItems() {
    // Taken from the array itself, so it stays in step with the pointer toolbarItems returns; a
    // reader of that pointer has no other end mark.
    return std::size(kHelpToolbarItems);
}

QString KLLumovexHelpWC::toolbarGuid() {
    return QString::fromLatin1(KLToolbarView::kHelpToolbarGuid);
}

const ToolbarItemRecord* KLLumovexHelpWC::toolbarItems() {
    return kHelpToolbarItems;
}

QMenu* KLLumovexHelpWC::menuForPopup(const ToolbarItemRecord&, KLToolbarView*) {
    // The item is not looked at because the zoom item is the one pop-up in the table. A second
    // pop-up would need a choice here. The menu is null until buildMenus has run.
    return zoomMenu_;
}

QString KLLumovexHelpWC::recentSearchKey(const ToolbarItemRecord&, KLToolbarView*) {
    return QString::fromLatin1(kHelpSearchKey);
}

void KLLumovexHelpWC::setupCompleteForToolbar(KLToolbarView*) {
    // The tools have no state of their own before this point, so the history, the topic and the
    // zoom are pushed into them here. Updating the zoom tool also writes the zoom to the settings.
    updateNavTool();
    updateTopicTool();
    updateZoomTool();
}

void KLLumovexHelpWC::toolbarAction(const QString& actionName, QObject* sender) {
    // The sender is cast before use, so a command that comes from another kind of object does
    // nothing instead of reading a wrong control.
    if (actionName == QLatin1String(help_command::kQuickSearch)) {
        if (auto* field = qobject_cast<KLSearchField*>(sender)) {
            quickSearch(field->text());
        }
    } else if (actionName == QLatin1String(help_command::kChangeZoom)) {
        // The pop-up may have no selected item, as updateZoomTool leaves it for a zoom that is not
        // in the menu. The item's data is the whole percentage buildMenus stored, 150 for 150%.
        if (auto* button = qobject_cast<KLPopUpButton*>(sender); button && button->selectedItem()) {
            changeZoom(button->selectedItem()->data().toLongLong());
        }
    } else if (actionName == QLatin1String(help_command::kSaveHelpFile)) {
        saveHelpFile();
    } else if (actionName == QLatin1String(help_command::kShowFonts)) {
        showFonts();
    }
}

// --- Segments delegate

std::vector<KLSegmentTab> KLLumovexHelpWC::tabsForSegments(KLToolbarSegments* segments) {
    // Topic and Find Next share the up and down arrows. In each pair tab 0 is the backward
    // direction and tab 1 the forward one, which tabWasSelected relies on.
    switch (segments->barTag()) {
        case 1: {
            std::vector<KLSegmentTab> tabs;
            for (const std::shared_ptr<KLImage>& image :
                 ImagesFromNames({QStringLiteral("NSGoLeftTemplate"), QStringLiteral("NSGoRightTemplate")})) {
                tabs.emplace_back(image);
            }
            return tabs;
        }
        case 2:
        case 3:
            // U+FE0E after each arrow asks for the plain text form of the character, where a font
            // might otherwise draw a coloured emoji.
            return {QString::fromUtf8("\u2B06\uFE0E"), QString::fromUtf8("\u2B07\uFE0E")};
        default:
            return {};
    }
}

void KLLumovexHelpWC::tabWasSelected(uint64_t tab, KLToolbarSegments* segments) {
    switch (segments->barTag()) {
        case 1:
            // Tab 0 is the left arrow, so it goes back; tab 1 goes forward.
            navigate(tab == 0);
            break;
        case 2:
            // The bounds are tested before the jump because jumpToTopic beeps for a topic past the
            // chapters, while a click at either end should do nothing. With 12 chapters and topic
            // 11 shown, 12 < 12 fails and the click is dropped. Moves made here are recorded in
            // the history.
            if (tab == 1 && currentTopic_ + 1 < topics_->chapterCount()) {
                jumpToTopic(currentTopic_ + 1, kNotFound, true);
            } else if (tab == 0 && currentTopic_ > 0) {
                jumpToTopic(currentTopic_ - 1, kNotFound, true);
            }
            break;
        case 3:
            // Continues from the current place whatever the From Start option says; tab 1 searches
            // forward.
            findStep(false, tab == 1);
            break;
        default:
            break;
    }
}

// --- Menus

void KLLumovexHelpWC::buildMenus() {
    using Item = KLMenuItemSpec;
    const auto command = [](int key) { return QKeySequence(kCommandModifier | key); };
    const auto shiftCommand = [](int key) {
        return QKeySequence(kCommandModifier | Qt::ShiftModifier | key);
    };
    // Each option item gets an object name with its bit, searchOption0 to searchOption3, by which
    // it is found again below once the menu bar has been built.
    QList<KLMenuItemSpec> options;
    const char* optionTitles[kSearchOptionBits] = {"Whole Word", "Ignore Case", "Wrap Around", "From Start"};
    for (int bit = 0; bit < kSearchOptionBits; ++bit) {
        options.append(Item::item(QString::fromLatin1(optionTitles[bit]),
                                  QString::fromLatin1(help_command::kSetSearchOption), {},
                                  QStringLiteral("searchOption%1").arg(bit)));
    }
    const KLMenuBarSpec menus = {
        {QStringLiteral("File"),
         QStringLiteral("fileMenu"),
         {Item::item(QStringLiteral("Save a Copy of the Help…"),
                     QString::fromLatin1(help_command::kSaveHelpFile), shiftCommand(Qt::Key_S)),
          Item::separator(),
          Item::item(QStringLiteral("Close"), QString::fromLatin1(help_command::kCloseWindow),
                     command(Qt::Key_W)),
          // The application's own quit, as a register window's File menu has it.
          Item::separator(),
          Item::item(QStringLiteral("Quit"), QString::fromLatin1(framework_command::kTerminate),
                     QuitKeyEquivalent())}},
        {QStringLiteral("Edit"),
         QStringLiteral("editMenu"),
         {Item::item(QStringLiteral("Copy"), QString::fromLatin1(help_command::kCopy), command(Qt::Key_C)),
          Item::item(QStringLiteral("Select All"), QString::fromLatin1(help_command::kSelectAll),
                     command(Qt::Key_A)),
          Item::separator(),
          Item::item(QStringLiteral("Find…"), QString::fromLatin1(help_command::kFind), command(Qt::Key_F)),
          Item::item(QStringLiteral("Find Next"), QString::fromLatin1(help_command::kFindNext),
                     command(Qt::Key_G)),
          Item::item(QStringLiteral("Find Previous"), QString::fromLatin1(help_command::kFindPrevious),
                     shiftCommand(Qt::Key_G)),
          Item::item(QStringLiteral("Use Selection for Find"),
                     QString::fromLatin1(help_command::kUseSelectionForFind), command(Qt::Key_E)),
          Item::menu(QStringLiteral("Search Options"), QStringLiteral("searchOptions"), options),
          Item::separator(),
          Item::item(QStringLiteral("Start Speaking"), QString::fromLatin1(help_command::kStartSpeaking))}},
        {QStringLiteral("View"),
         QStringLiteral("viewMenu"),
         {Item::item(QStringLiteral("Zoom In"), QString::fromLatin1(help_command::kZoomIn),
                     command(Qt::Key_Plus), QStringLiteral("zoomIn")),
          Item::item(QStringLiteral("Zoom Out"), QString::fromLatin1(help_command::kZoomOut),
                     command(Qt::Key_Minus)),
          Item::separator(),
          Item::item(QStringLiteral("Show Fonts"), QString::fromLatin1(help_command::kShowFonts),
                     command(Qt::Key_T))}},
        {QStringLiteral("Go"),
         QStringLiteral("goMenu"),
         {Item::item(QStringLiteral("Back"), QString::fromLatin1(help_command::kGoBack),
                     QKeySequence(Qt::AltModifier | Qt::Key_Left), QStringLiteral("goBack")),
          Item::item(QStringLiteral("Forward"), QString::fromLatin1(help_command::kGoForward),
                     QKeySequence(Qt::AltModifier | Qt::Key_Right), QStringLiteral("goForward")),
          Item::separator(),
          Item::item(QStringLiteral("Previous Topic"),
                     QString::fromLatin1(help_command::kJumpPreviousChapter), command(Qt::Key_Up)),
          Item::item(QStringLiteral("Next Topic"), QString::fromLatin1(help_command::kJumpNextChapter),
                     command(Qt::Key_Down))}},
    };
    // The actions looked up by name below exist from here on, so this call has to come before
    // every findChild.
    menu_bar_factory::build(window_.get(), menus);
    // Ctrl+= zooms in as well: + is the shifted = on most keyboards, and
    // Linux programs take the key without Shift.
    if (auto* zoomIn = window_->findChild<QAction*>(QStringLiteral("zoomIn"))) {
        // setShortcuts replaces the whole list, so the plus key given in the menu description is
        // repeated here or it would be lost.
        zoomIn->setShortcuts({command(Qt::Key_Plus), command(Qt::Key_Equal)});
    }
    // Back and forward take Alt with the arrows, as the desktop's help and
    // browsers do, and Ctrl with the brackets as well.
    for (const auto& [name, bracket] :
         {std::pair("goBack", Qt::Key_BracketLeft), std::pair("goForward", Qt::Key_BracketRight)}) {
        if (auto* item = window_->findChild<QAction*>(QString::fromLatin1(name))) {
            // The Alt and arrow shortcut is read back from the item and put first, since setting
            // the list drops what was there.
            item->setShortcuts({item->shortcut(), command(bracket)});
        }
    }
    // The option items carry their bit as their tag.
    for (int bit = 0; bit < kSearchOptionBits; ++bit) {
        if (auto* item = window_->findChild<QAction*>(QStringLiteral("searchOption%1").arg(bit))) {
            // The set-option command is one action for all four items. The handler in addActions
            // and validateAction both read this number to know which bit is meant.
            item->setData(bit);
            item->setCheckable(true);
        }
    }
    // The search field's menu is a second set of option items. Its items call setSearchOption
    // directly and do not pass through validateAction, so setSearchOption refreshes their check
    // marks itself. They must be added in bit order, because it takes an item's position as its
    // bit.
    searchMenu_ = new QMenu(window_.get());
    for (int bit = 0; bit < kSearchOptionBits; ++bit) {
        QAction* item = searchMenu_->addAction(QString::fromLatin1(optionTitles[bit]));
        item->setCheckable(true);
        item->setChecked((searchOptionMask_ >> bit) & 1);
        connect(item, &QAction::triggered, this, [this, bit] { setSearchOption(bit); });
    }
    // The toolbar view has to exist before the menus are built.
    toolbarView_->setSearchFieldMenu(searchMenu_);
    zoomMenu_ = new QMenu(window_.get());
    for (const double value : kZoomValues) {
        // The percentage is kept as the item's data, so that toolbarAction can pass it to
        // changeZoom without parsing the title.
        const int percent = int(std::lround(value * 100));
        zoomMenu_->addAction(QStringLiteral("%1%").arg(percent))->setData(percent);
    }
}

void KLLumovexHelpWC::addActions() {
    // The table answers respondsToAction and performAction, so a menu command without an entry
    // here is not handled by this window. Menu items carry command names alone and stay
    // independent of the controller.
    actions_.add(help_command::kSaveHelpFile, [this](QAction*) { saveHelpFile(); });
    actions_.add(help_command::kCloseWindow, [this](QAction*) { closeWindow(); });
    actions_.add(help_command::kCopy, [this](QAction*) { copy(); });
    actions_.add(help_command::kSelectAll, [this](QAction*) { selectAll(); });
    actions_.add(help_command::kFind, [this](QAction*) { find(); });
    actions_.add(help_command::kFindNext, [this](QAction*) { findNext(); });
    actions_.add(help_command::kFindPrevious, [this](QAction*) { findPrevious(); });
    actions_.add(help_command::kFindFromStart, [this](QAction*) { findFromStart(); });
    actions_.add(help_command::kUseSelectionForFind, [this](QAction*) { useSelectionForFind(); });
    actions_.add(help_command::kSetSearchOption, [this](QAction* item) {
        // The bit comes from the item's data, so without an item there is nothing to toggle.
        if (item) {
            setSearchOption(item->data().toInt());
        }
    });
    actions_.add(help_command::kStartSpeaking, [this](QAction*) { startSpeaking(); });
    actions_.add(help_command::kZoomIn, [this](QAction*) { zoomIn(); });
    actions_.add(help_command::kZoomOut, [this](QAction*) { zoomOut(); });
    actions_.add(help_command::kShowFonts, [this](QAction*) { showFonts(); });
    actions_.add(help_command::kGoBack, [this](QAction*) { navigate(true); });
    actions_.add(help_command::kGoForward, [this](QAction*) { navigate(false); });
    actions_.add(help_command::kJumpPreviousChapter, [this](QAction*) { jumpPreviousChapter(); });
    actions_.add(help_command::kJumpNextChapter, [this](QAction*) { jumpNextChapter(); });
}

bool KLLumovexHelpWC::respondsToAction(const QString& action) const {
    return actions_.contains(action);
}

void KLLumovexHelpWC::performAction(const QString& action, QAction* sender) {
    actions_.perform(action, sender);
}

bool KLLumovexHelpWC::validateAction(const QString& action, QAction* item) {
    DocRecord* doc = doc_ ? doc_->lumovexDoc() : nullptr;
    // Without a document or a pane the commands would have nothing to work on, and many of them
    // use the current pane without testing it. Closing the window stays possible.
    if (!doc || doc->paneCount == 0) {
        return action == QLatin1String(help_command::kCloseWindow);
    }
    // Nothing while the mouse is still selecting.
    if (helpView_ && helpView_->selectionInProgress()) {
        return false;
    }
    // Read once for the tests below. Each early return handles one command, and a command not
    // named here falls through to the final true.
    const uint32_t mask = doc_->selectionMask();
    const bool range = (mask & kRangeSelectionBit) != 0;
    const bool caretOrPicture = (mask & (kCaretSelectionBit | kPictureSelectionBit)) != 0;
    const FindState& find = FindState::shared();
    if (action == QLatin1String(help_command::kCopy)) {
        return range;
    }
    if (action == QLatin1String(help_command::kStartSpeaking)) {
        // Ruling out the caret and the picture, instead of asking for the range bit, leaves the
        // command open to other kinds of selection, such as the table cells textToSpeak gathers.
        return !caretOrPicture;
    }
    if (action == QLatin1String(help_command::kJumpPreviousChapter)) {
        return currentTopic_ > 0;
    }
    if (action == QLatin1String(help_command::kJumpNextChapter)) {
        // The same bound as in tabWasSelected: topics count from 0, so the last one is
        // chapterCount() - 1.
        return currentTopic_ + 1 < topics_->chapterCount();
    }
    if (action == QLatin1String(help_command::kGoBack)) {
        return history_.canGoBack();
    }
    if (action == QLatin1String(help_command::kGoForward)) {
        return history_.canGoForward();
    }
    if (action == QLatin1String(help_command::kFindNext) ||
        action == QLatin1String(help_command::kFindFromStart)) {
        // Some search must have been set up first, by quickSearch or useSelectionForFind for
        // example; the text in the search field alone does not count.
        return find.findType != kFindNothing;
    }
    if (action == QLatin1String(help_command::kFindPrevious)) {
        switch (find.findType) {
            case kFindBrokenLinks:
            case kFindCheckboxes:
            case kFindLinks:
            case kFindDividers:
            case kFindPictures:
                return true;
            case kFindText:
                // A text search can go backwards unless its text holds a break: "zoom" passes,
                // while "zoom" followed by a paragraph end disables the command.
                return !HoldsParagraphBreak(find.findString().value_or(QString()));
            default:
                return false;
        }
    }
    if (action == QLatin1String(help_command::kSetSearchOption)) {
        if (item) {
            // Validation doubles as the refresh of the check mark. A change made through the
            // search field's menu therefore shows in the menu bar the next time the item is
            // validated.
            item->setChecked((searchOptionMask_ >> item->data().toInt()) & 1);
        }
        return true;
    }
    return true;
}

// --- Finding

void KLLumovexHelpWC::quickSearch(const QString& text) {
    // The note speaks of the previous search, so it goes before anything else, also when the field
    // was merely cleared.
    if (nothingFound_) {
        nothingFound_->hide();
    }
    if (text.isEmpty()) {
        // Forgetting the text makes the next search count as new even if the same words are typed
        // again. The shared find state is left alone, so Find Next still repeats the last search.
        searchString_.clear();
        return;
    }
    // Two forms are kept: the text as typed, for comparison and for the note, and the translated
    // one for the engine.
    QString translated = text;
    TranslateCodes(translated, true);
    FindState& state = FindState::shared();
    // The same search again goes on to the next hit, as Find Next does.
    if (text == searchString_ && state.findType != kFindNothing && state.findString() == translated) {
        // From Start is passed as false here whatever the option says. With the option on, as it
        // is at first, each Return would otherwise find the first hit again and never move on.
        if (!doc_->performFind(false, true)) {
            SystemBeep();
        }
        return;
    }
    // Stored before the search runs, since the next call compares its text with this one to tell a
    // repeat from a new search.
    searchString_ = text;
    if (translated.isEmpty()) {
        state.findType = kFindNothing;
    } else if (translated.size() == 1) {
        // A text that is a single special code searches for a kind of object instead of
        // characters. The same code inside a longer text remains part of a text search, and a
        // single ordinary letter takes the default branch.
        switch (translated.front().unicode()) {
            case kFindPictureCode:
                state.findType = kFindPictures;
                break;
            case kFindCheckboxCode:
                state.findType = kFindCheckboxes;
                break;
            case kFindDividerCode:
                state.findType = kFindDividers;
                break;
            case kFindLinkCode:
                state.findType = kFindLinks;
                break;
            default:
                state.findType = kFindText;
                break;
        }
    } else {
        state.findType = kFindText;
    }
    state.setFindString(translated);
    // The find state is shared, so a replacement text left from elsewhere is cleared; this window
    // only finds.
    state.replaceString.reset();
    state.knotIndex = 1;
    // The options are copied at each new search; setSearchOption also writes them when one is
    // toggled, so that Find Next follows the change.
    state.findOptions = EngineFindOptions(searchOptionMask_);
    // The search field keeps the keyboard, so that Return finds the next.
    if (!SearchFieldOf(toolbarView_) || !SearchFieldOf(toolbarView_)->hasFocus()) {
        focusText();
    }
    // The From Start bit becomes the first argument here, having been taken out of the engine
    // options above. With the initial mask of 10, 10 & 8 is not zero and the search begins at the
    // start.
    if (!doc_->performFind((searchOptionMask_ & kFromStartOption) != 0, true)) {
        reportNothingFound(text);
    }
}

// The hit of an earlier search would read as one of this search: it goes,
// and the search field says that nothing was found.
void KLLumovexHelpWC::reportNothingFound(const QString& text) {
    DocRecord* doc = doc_->lumovexDoc();
    // Without a pane there is no selection to drop, and the beep and the note still follow.
    if (PaneRecord* pane = CurrentPane(doc)) {
        // Hidden first: the new caret alone would not redraw the old hit.
        TurnOffSel(doc);
        // Start and end are the same position, which leaves a caret where the old hit began, so a
        // later Find Next goes on from there.
        SelectCpsCore(doc, pane->selection.start, pane->selection.start);
    }
    SystemBeep();
    // A note over the text's top right corner, where the hit would have
    // been shown; it stays until the next search.
    if (!nothingFound_) {
        // Made at the first failed search and reused afterwards. The scroll view owns it, and the
        // QPointer turns null when the view takes it along.
        nothingFound_ = new QLabel(scrollView_);
        nothingFound_->setObjectName(QStringLiteral("kl.nothingFound"));
        nothingFound_->setAutoFillBackground(true);
        nothingFound_->setBackgroundRole(QPalette::ToolTipBase);
        nothingFound_->setForegroundRole(QPalette::ToolTipText);
        nothingFound_->setFrameShape(QFrame::Box);
        nothingFound_->setMargin(kNothingFoundMargin);
        // Clicks pass through to the help text, so the note never blocks a link or a selection
        // beneath it.
        nothingFound_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    nothingFound_->setText(nothingFoundText(text));
    // The size has to follow the new text before the move, because the position is worked out from
    // the note's width. In a view 600 wide, a note 200 wide lands at 600 - 200 - 12 = 388, with 6
    // above it.
    nothingFound_->adjustSize();
    nothingFound_->move(scrollView_->width() - nothingFound_->width() - 2 * kNothingFoundMargin,
                        kNothingFoundMargin);
    nothingFound_->show();
    // Brings the note above the scroll view's other children, which could cover it.
    nothingFound_->raise();
}

QLabel* KLLumovexHelpWC::nothingFoundNote() const {
    return nothingFound_;
}

QString KLLumovexHelpWC::nothingFoundText(const QString& text) {
    return QStringLiteral("Nothing found for \u201C%1\u201D.").arg(text);
}

void KLLumovexHelpWC::setSearchOption(int bit) {
    // The bit may come from a menu item's data, and a number outside 0 to 3 would set a bit no
    // option stands for.
    if (bit < 0 || bit >= kSearchOptionBits) {
        return;
    }
    // Toggles the bit: from 10, bit 0 gives 11, and the same call again returns to 10.
    searchOptionMask_ ^= uint64_t(1) << bit;
    FindState::shared().findOptions = EngineFindOptions(searchOptionMask_);
    // The menu is null until buildMenus has run. All items are set again, not just the toggled
    // one, so the marks always follow the mask; position i in the menu is bit i.
    if (searchMenu_) {
        const QList<QAction*> items = searchMenu_->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setChecked((searchOptionMask_ >> i) & 1);
        }
    }
}

void KLLumovexHelpWC::find() {
    if (KLSearchField* field = SearchFieldOf(toolbarView_)) {
        field->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces it, while Return alone repeats the search.
        field->selectAll();
    }
}

void KLLumovexHelpWC::findStep(bool fromStart, bool forward) {
    // Shared by Find Next, Find Previous and the toolbar arrows. A miss gives a beep and leaves
    // the note to quickSearch.
    if (!doc_->performFind(fromStart, forward)) {
        SystemBeep();
    }
    // The keyboard goes to the text after a step, whereas quickSearch leaves it in the search
    // field when it is there.
    focusText();
}

void KLLumovexHelpWC::findFromStart() {
    doc_->performFind(true, true);
}

void KLLumovexHelpWC::findNext() {
    findStep(false, true);
}

void KLLumovexHelpWC::findPrevious() {
    findStep(false, false);
}

void KLLumovexHelpWC::useSelectionForFind() {
    DocRecord* doc = doc_->lumovexDoc();
    const SelectionRecord& selection = CurrentPane(doc)->selection;
    DocRange range{doc, selection.start, selection.end};
    // A caret or an empty range gives an empty text, which the branch below treats as no search at
    // all.
    QString text = range.end > range.start ? ExtractPlainText(&range, false).value_or(QString()) : QString();
    // Bit 0 is Whole Word. A word selected with its trailing blank, "zoom ", would then not match
    // as a word, so the blanks around it are cut.
    if (searchOptionMask_ & 1) {
        text = text.trimmed();
    }
    FindState& state = FindState::shared();
    if (text.isEmpty()) {
        // Also disables Find Next, Find Previous and Find From Start through validateAction.
        state.findType = kFindNothing;
        searchString_.clear();
    } else {
        state.findType = kFindText;
        state.knotIndex = 1;
        state.setFindString(text);
        // The engine gets the characters themselves, the field their typed form: "a", a paragraph
        // end and "b" is searched as it stands and shown as "a^pb". Keeping the shown form in
        // searchString_ lets quickSearch compare it with what the field holds.
        searchString_ = CaretCoded(text);
    }
    if (KLSearchField* field = SearchFieldOf(toolbarView_)) {
        field->setText(searchString_);
    }
}

// --- Zoom

double KLLumovexHelpWC::zoomValue() const {
    // The view's zoom counts once there is a view; before that, the value last given to
    // performZoom stands in.
    return helpView_ ? helpView_->zoomValue() : zoom_;
}

void KLLumovexHelpWC::zoomIn() {
    double z = zoomValue();
    // A zoom above the largest step, 4.0, has no place in the table. Both commands bring it back
    // to 100%, which also means the search below always finds a step.
    if (z > kZoomValues.back()) {
        performZoom(1.0);
        return;
    }
    // Finds the first step not below the current zoom. From 1.1 that is 1.25, which is already
    // larger and is taken; from exactly 1.25 it is 1.25 itself, so the one after it, 1.5, is used.
    const auto step = std::lower_bound(kZoomValues.begin(), kZoomValues.end(), z);
    // At the last step there is no next one, and reading it would go past the end of the array.
    if (step + 1 == kZoomValues.end()) {
        return;
    }
    performZoom(*step == z ? *(step + 1) : *step);
}

void KLLumovexHelpWC::zoomOut() {
    double z = zoomValue();
    if (z > kZoomValues.back()) {
        performZoom(1.0);
        return;
    }
    // The step before the one found is smaller than the current zoom in either case, so no test
    // for equality is needed: 1.1 finds 1.25 and goes to 1.0, and 1.0 finds itself and goes to
    // 0.75.
    const auto step = std::lower_bound(kZoomValues.begin(), kZoomValues.end(), z);
    // At 0.5 or below there is no smaller step, and the zoom stays as it is.
    if (step == kZoomValues.begin()) {
        return;
    }
    performZoom(*(step - 1));
}

void KLLumovexHelpWC::performZoom(double value) {
    // Kept here as well as in the view, so that zoomValue has an answer while there is no view.
    zoom_ = value;
    if (helpView_) {
        helpView_->setZoomType(0);
        helpView_->setZoomValue(value);
    }
    // The zoom is read back instead of passing value on, so the tool shows what the view holds.
    updateZoomTool(zoomValue());
}

void KLLumovexHelpWC::changeZoom(int64_t percent) {
    performZoom(double(percent) / 100.0);
    // performZoom has already saved a percentage computed back from the zoom factor and cut to a
    // whole number. Saving the chosen one last makes sure the settings hold exactly what was
    // picked.
    SaveHelpZoom(percent);
}

void KLLumovexHelpWC::updateZoomTool() {
    updateZoomTool(zoomValue());
}

void KLLumovexHelpWC::updateZoomTool(double value) {
    // Cut, not rounded, to a whole percentage: a zoom of 1.333 is 133.
    const int64_t percent = int64_t(value * 100);
    SaveHelpZoom(percent);
    if (auto* button = qobject_cast<KLPopUpButton*>(
            toolbarView_->viewForAction(QString::fromLatin1(help_command::kChangeZoom)))) {
        // A zoom between the steps, such as 133%, has no item in the menu. The pop-up is then
        // cleared, as the item last chosen would state a wrong zoom.
        if (!button->selectItemWithTag(int(percent))) {
            button->selectItem(nullptr);
        }
    }
}

// --- Font

void KLLumovexHelpWC::showFonts() {
    // The command is a toggle: a visible panel is hidden, and a hidden one is kept for the next
    // time.
    if (fontPanel_ && fontPanel_->isVisible()) {
        fontPanel_->hide();
        return;
    }
    if (!fontPanel_) {
        fontPanel_ = new QFontDialog(window_.get());
        // The panel stays open beside the help, so the reader can go on using the text while
        // trying fonts.
        fontPanel_->setWindowModality(Qt::NonModal);
        // Without buttons there is nothing to confirm: each change of font in the panel takes
        // effect at once through the signal connected below.
        fontPanel_->setOption(QFontDialog::NoButtons);
        connect(fontPanel_, &QFontDialog::currentFontChanged, this,
                [this](const QFont& font) { changeFont(font); });
    }
    {
        // Showing the font is no choice of one.
        const QSignalBlocker quiet(fontPanel_.data());
        // A chosen or restored font is shown as it was named; before that the panel starts from
        // the font the text is drawn in. Without the blocked signals this would call changeFont
        // and save a font nobody picked.
        ShowFontInPanel(fontPanel_, hasFont_ ? font_ : textFont());
    }
    fontPanel_->show();
    fontPanel_->raise();
}

QFontDialog* KLLumovexHelpWC::fontPanel() const {
    return fontPanel_.data();
}

QFont KLLumovexHelpWC::textFont() const {
    PropsRecord normal;
    SetDefaultProperties(doc_->lumovexDoc(), kCharKind, &normal);
    // The family the text is drawn in, not the name it asks for (which may
    // be a generic one the font panel does not list).
    QFont font(FontForProperties(normal.character).matchedFamily());
    // The style keeps its size in quarter points: 48 is 12 points and 50 is 12.5.
    font.setPointSizeF(normal.character.size / 4.0);
    return font;
}

void KLLumovexHelpWC::changeFont(const std::optional<QFont>& chosen) {
    DocRecord* doc = doc_->lumovexDoc();
    QFont font;
    if (chosen) {
        font = *chosen;
    } else {
        const QString stored = KLUserDefaults::shared().string(QString::fromLatin1(kSharedHelpFontKey));
        // With no saved font, or one that cannot be read, the document keeps its own font and
        // hasFont_ stays as it was.
        if (stored.isEmpty() || !font.fromString(stored)) {
            return;
        }
    }
    PropsRecord normal;
    SetDefaultProperties(doc, kCharKind, &normal);
    // The style holds an index into the font table. One outside the table gives an empty name,
    // which differs from a real family, so the font is then applied.
    const QString currentFamily =
        normal.character.font < g_fontNames->size() ? g_fontNames->at(normal.character.font) : QString();
    // Sizes are compared in the style's quarter points, 12.5 points being 50. An equal font skips
    // both the change to the document and the write to the defaults.
    const bool same =
        currentFamily == font.family() && normal.character.size == int16_t(font.pointSizeF() * 4);
    if (!same) {
        doc_->setNormalFont(font, false);
        // CurrentPane needs a pane, and the font may be set before the document has one. Where
        // there is one, its draft is discarded because it was made with the old font.
        if (doc->paneCount > 0) {
            TrashDraft(doc, CurrentPane(doc), true);
        }
        // A font read from the defaults is not written back; only a choice from the panel is.
        if (chosen) {
            KLUserDefaults& shared = KLUserDefaults::shared();
            shared.setValue(QString::fromLatin1(kSharedHelpFontKey), font.toString());
            shared.sync();
        }
    }
    // Recorded even when nothing had to change, so that the panel opens with this font and hasFont
    // reports it.
    font_ = font;
    hasFont_ = true;
}

// --- Speech, copying, saving

QString KLLumovexHelpWC::textToSpeak() const {
    DocRecord* doc = doc_->lumovexDoc();
    const PaneRecord* pane = CurrentPane(doc);
    const SelectionRecord& selection = pane->selection;
    std::vector<DocRange> ranges;
    KnotRecord table;
    KnotRecord row;
    // A selection of cells is taken cell by cell. Reading straight from its start to its end could
    // run through cells of the row that are not selected.
    if (selection.cellAnchor != kNoIndex && FetchTable(doc, selection.start, &table, &row, nullptr)) {
        // lastCell is one past the selection: with firstCell 1 and lastCell 3, cells 1 and 2 are
        // read. A cell whose range cannot be found is left out and the rest are still spoken.
        for (uint32_t cell = selection.firstCell; cell < selection.lastCell; ++cell) {
            DocRange range;
            if (IndexAndRangeForCell(&table.range, row, -1, int32_t(cell), &range) >= 0) {
                ranges.push_back(range);
            }
        }
    } else {
        ranges.push_back(DocRange{doc, selection.start, selection.end});
    }
    QString text;
    for (DocRange range : ranges) {
        // Works on the loop's own copy, so the selection in the document is not widened by
        // speaking it.
        ExpandDocRange(&range, 0);
        const QString piece = ExtractPlainText(&range, false).value_or(QString());
        // The blank keeps the last word of one cell from running into the first of the next. Cells
        // "Name", "" and "Size" give "Name Size ", with no extra blank for the empty one.
        if (!piece.isEmpty()) {
            text += piece + QLatin1Char(' ');
        }
    }
    return text;
}

void KLLumovexHelpWC::startSpeaking() {
    KLSpeechManager::sharedInstance().speakString(textToSpeak());
}

void KLLumovexHelpWC::copy() {
    doc_->copySelection();
}

void KLLumovexHelpWC::selectAll() {
    DocRecord* doc = doc_->lumovexDoc();
    DocRange range;
    GetPaneRange(doc, CurrentPane(doc), &range);
    // The last position of the pane is left out: a range from 100 to 250 is selected as 100 to
    // 249. For an empty range std::max keeps the end from falling before the start.
    SelectCpsCore(doc, range.start, std::max(range.start, range.end - 1));
    focusText();
}

void KLLumovexHelpWC::closeWindow() {
    // Goes through the window's close event, the same way as its title bar button, so both take
    // one path.
    window_->close();
}

void KLLumovexHelpWC::saveHelpFile() {
    // Without a help package there is nothing to copy, so the user is not asked for a folder
    // first.
    if (HelpResourcePath().isEmpty()) {
        SystemBeep();
        return;
    }
    auto* panel = new QFileDialog(window_.get(),
                                  QStringLiteral("Select a folder in which to save a copy of the help file"));
    // The panel is not waited for and no pointer to it is kept; it deletes itself when it closes,
    // and the copy is made from its signal.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save Copy"));
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        const QString copy = saveHelpCopy(folder);
        // saveHelpCopy has already beeped when it returns an empty path, so the beep here is just
        // for a finished copy that could not be shown.
        if (!copy.isEmpty() && !ShowInFinder(copy)) {
            SystemBeep();
        }
    });
    // Over a help that runs modally a sheet would be modal to the help
    // alone: a click on a window below activates that window, which the
    // help's modality keeps from every key. Modal to the whole application,
    // the panel is the window the keys come back to.
    if (window_->windowModality() == Qt::ApplicationModal) {
        panel->setWindowModality(Qt::ApplicationModal);
        panel->show();
    } else {
        // open() makes the panel modal to the help window alone, so other windows remain usable
        // while a folder is chosen.
        panel->open();
    }
}

QString KLLumovexHelpWC::saveHelpCopy(const QString& folder, const QString& givenSource) {
    const QString source = givenSource.isEmpty() ? HelpResourcePath() : givenSource;
    // Tested before any name is made up, so a missing folder fails with nothing written to disk.
    if (source.isEmpty() || !QFileInfo(folder).isDir()) {
        SystemBeep();
        return {};
    }
    UniqueNameRecord name;
    name.folderPath = folder;
    // Gives the path the finished copy will have. An empty path afterwards means no name was
    // found, and the test below stops before copying.
    UniqueName(QStringLiteral("%1 Help").arg(g_appName), QStringLiteral("HMpenna"), &name);
    // Copied under a name of its own and renamed once whole, so that a
    // failure never leaves half a package under the real name.
    const QString partial = QDir(folder).filePath(QStringLiteral(".%1.partial").arg(guidString()));
    // The order matters: each step runs only if the one before it succeeded, so the real name
    // appears after the last file has been copied.
    if (name.path.isEmpty() || !CopyFolder(source, partial) || !QDir().rename(partial, name.path)) {
        // Covers a failure at any of the three steps; when no copying had begun there is simply
        // nothing to remove.
        QDir(partial).removeRecursively();
        SystemBeep();
        return {};
    }
    return name.path;
}
