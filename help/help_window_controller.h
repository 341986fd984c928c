#pragma once

#include "help/help_history.h"
#include "help/help_view.h"
#include "platform/keys/action_dispatch.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_segments.h"
#include "text/model/doc_range.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

class HelpTopicModel;
class LXDraftScrollView;
class KLToolbarView;
class LXDocument;
class QFontDialog;
class QLabel;
class QMainWindow;
class QMenu;
class QTreeView;
class QWidget;
struct HelpTopic;
struct KLNotification;

// The window that shows a help document one topic (one chapter) at a time:
// the topic outline beside the text, a toolbar for moving, finding, zooming,
// the font and saving a copy, and a menu bar of its own. The controller owns
// its window and its document; it deletes itself once the window closes.
class KLLumovexHelpWC : public QObject,
                        public KLToolbarDelegate,
                        public KLToolbarSegmentsDelegate,
                        public KLActionResponder,
                        public LXViewService,
                        public KLHelpViewController {
    Q_OBJECT
  public:
    // --- Entry points (help_entry.cpp)

    // Once per process: the engine options a help document needs.
    static void initialize();
    // The built-in help at a topic (kNotFound: where the reader left off)
    // and a bookmark of that topic (kNotFound: none). An open window is
    // reused; while an application-modal window is up the help runs modally
    // itself. Null when the help document cannot be loaded (logged).
    static QMainWindow* displayHelp(int64_t topic);
    static QMainWindow* displayHelp(int64_t topic, int64_t bookmark);
    // Any document file shown as help, one window per path.
    static QMainWindow* displayFileAsHelp(const QString& path);
    // A new controller with the document at path loaded and prepared; null
    // (the reason logged) when the document cannot be read.
    static KLLumovexHelpWC* helpWindowController(const QString& path, bool asFile);
    // The open window of the built-in help, or of the file; null for none.
    static KLLumovexHelpWC* builtInHelp();
    static KLLumovexHelpWC* helpForFile(const QString& path);

    ~KLLumovexHelpWC() override;

    QMainWindow* window() const;
    // The size the window opens at where the screen holds it: the one its
    // tables' columns are sized for. A smaller screen gets a smaller window.
    QSize defaultSize() const { return defaultSize_; }
    LXDocument* doc() const { return doc_.get(); }
    QTreeView* topicList() const { return topicList_; }
    LXDraftScrollView* scrollView() const { return scrollView_; }
    KLLumovexHelpView* helpView() const { return helpView_; }
    HelpTopicModel* topics() const { return topics_; }
    // The font panel once it was asked for.
    QFontDialog* fontPanel() const;
    KLToolbarView* toolbarView() const { return toolbarView_; }
    QMenu* zoomMenu() const { return zoomMenu_; }
    // Empty for the built-in help.
    QString filePath() const { return filePath_; }
    void setFilePath(const QString& path) { filePath_ = path; }
    QFont font() const { return font_; }
    // Whether a help font was chosen or restored.
    bool hasFont() const { return hasFont_; }
    QString searchString() const { return searchString_; }
    uint64_t searchOptionMask() const { return searchOptionMask_; }
    int64_t currentTopic() const { return currentTopic_; }
    const HelpHistory& history() const { return history_; }

    // --- Showing topics (help_window_controller.cpp)

    // After loading: the outline, the pane, the zoom and the font.
    void prepareToShow();
    // Shows a topic (kNotFound: the saved place) with the sentence at a
    // bookmark of it selected; a topic past the chapters beeps and changes
    // nothing. With record the selection enters the history.
    void jumpToTopic(int64_t topic, int64_t bookmark, bool record);
    void jumpNextChapter();
    void jumpPreviousChapter();
    // A click on a link to a bookmark at cp of the help text.
    void followLink(int32_t cp);
    // A find hit anywhere in the document: its topic is shown and the hit
    // selected.
    void showFindResult(const DocRange& range);
    void showSelection();
    void ensureCurrentTopic();

    // --- History
    void saveSelection();
    void navigate(bool backward);
    void updateNavTool();
    void updateTopicTool();

    // --- Tools (help_window_tools.cpp)
    void quickSearch(const QString& text);
    // What the search field says when a search finds nothing.
    static QString nothingFoundText(const QString& text);
    // The note that says so; null before the first such search.
    QLabel* nothingFoundNote() const;
    void setSearchOption(int bit);
    void find();
    void findFromStart();
    void findNext();
    void findPrevious();
    void useSelectionForFind();
    void zoomIn();
    void zoomOut();
    void performZoom(double value);
    void changeZoom(int64_t percent);
    void updateZoomTool();
    void updateZoomTool(double value);
    double zoomValue() const;
    void showFonts();
    // The font the help text is shown in: the Normal style's.
    QFont textFont() const;
    // With a font from the font panel, that font; without, the saved help
    // font. The font panel's choice is saved in the shared defaults.
    void changeFont(const std::optional<QFont>& chosen);
    void startSpeaking();
    // The text spoken for the selection: words whole, one blank after each
    // range.
    QString textToSpeak() const;
    void copy();
    // Asks for a folder and saves a copy of the help package there.
    void saveHelpFile();
    // The copy itself: under a temporary name beside the target, renamed
    // when whole, removed when anything fails. The copy's path, or empty
    // (after a beep). The source is the shipped package unless given.
    QString saveHelpCopy(const QString& folder, const QString& source = QString());
    void closeWindow();
    void selectAll();
    // The text shown by the zoom pop-up and the segments, for checks.
    bool isSegmentEnabled(int64_t tag, uint64_t segment) const;

    // KLToolbarDelegate
    QStringList defaultToolbarItems() override;
    uint64_t numberOfToolbarItems() override;
    QString toolbarGuid() override;
    const ToolbarItemRecord* toolbarItems() override;
    bool canCustomize() override { return false; }
    QMenu* menuForPopup(const ToolbarItemRecord& item, KLToolbarView* toolbar) override;
    QString recentSearchKey(const ToolbarItemRecord& item, KLToolbarView* toolbar) override;
    void setupCompleteForToolbar(KLToolbarView* toolbar) override;
    void toolbarAction(const QString& actionName, QObject* sender) override;

    // KLToolbarSegmentsDelegate
    std::vector<KLSegmentTab> tabsForSegments(KLToolbarSegments* segments) override;
    void tabWasSelected(uint64_t tab, KLToolbarSegments* segments) override;

    // LXViewService: the help text is read-only and has no context menus.
    QMenu* pageContextMenu() override { return nullptr; }
    QMenu* paragraphContextMenu() override { return nullptr; }
    QMenu* pictureContextMenu() override { return nullptr; }
    QMenu* textContextMenu() override { return nullptr; }
    uint32_t newUndoID() override { return 0xFFFFFFFF; }
    KLUndoManager* undoManager() override { return nullptr; }
    void clearGoodWordMarks(QObject*) override {}
    void clearSpellingError() override {}
    void correctWord(const QString&) override {}
    void rememberWord(const QString&) override {}
    bool spellingErrorAt(int32_t) override { return false; }
    void plain(QObject*) override {}
    void selectAll(QObject*) override { selectAll(); }
    bool dragAndDrop() override { return true; }
    bool useStandardKeys() override;
    double verticalRulerWidth() override { return 0.0; }
    bool mayRespond() override { return true; }

    // KLHelpViewController: the view's pane becomes current and the zoom
    // tool shows its zoom; once shown, it shows the selection that waited for
    // it.
    void focusView(KLLumovexHelpView* view) override;
    void viewShown(KLLumovexHelpView* view) override;

    // KLActionResponder: the window's menu commands.
    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QAction* sender) override;
    bool validateAction(const QString& action, QAction* item) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KLLumovexHelpWC();
    void buildWindow();
    void buildMenus();
    void awakeFromNib();
    void addActions();
    void windowWillClose();
    void changeDarkMode();
    void expandTopic(const HelpTopic* topic, bool haveOpenStatus);
    // The outline starts wide enough for its longest title, as far as the
    // window allows; a title cut all the same shows whole in its tooltip.
    void fitOutlineToTitles();
    // A file shown as help takes the preference document's normal chapter
    // and table records and its styles.
    void importPreferenceStyles();
    void outlineSelectionChanged();
    void setWindowTitleForTopic();
    // The range of the chapter; the whole text for a bad index.
    DocRange chapterRange(int64_t chapter) const;
    int64_t chapterOfCp(int32_t cp) const;
    int64_t bookmarkIndexAtOrAfter(int32_t cp) const;
    void focusText();
    void runModal();
    KLToolbarSegments* segmentsWithTag(int64_t tag) const;
    void findStep(bool fromStart, bool forward);
    void reportNothingFound(const QString& text);

    std::unique_ptr<LXDocument> doc_;
    std::unique_ptr<QMainWindow> window_;
    KLToolbarView* toolbarView_ = nullptr;
    QWidget* containerView_ = nullptr;
    QTreeView* topicList_ = nullptr;
    LXDraftScrollView* scrollView_ = nullptr;
    KLLumovexHelpView* helpView_ = nullptr;
    HelpTopicModel* topics_ = nullptr;
    QMenu* zoomMenu_ = nullptr;
    QMenu* searchMenu_ = nullptr;
    QPointer<QFontDialog> fontPanel_;
    // Says that the last search found nothing, until the next one.
    QPointer<QLabel> nothingFound_;
    KLActionTable actions_;
    QString filePath_;
    QSize defaultSize_;
    int64_t currentTopic_ = 0;
    HelpHistory history_;
    uint64_t navigationDepth_ = 0;
    QFont font_;
    bool hasFont_ = false;
    QString searchString_;
    uint64_t searchOptionMask_ = 10;
    double zoom_ = 1.0;
    bool closed_ = false;
    bool modal_ = false;
    // The selection of the topic shown is to be brought into view once the
    // view is shown.
    bool selectionAwaitsView_ = false;
};
