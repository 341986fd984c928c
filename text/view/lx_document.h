#pragma once

#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KLImage;
class LXDraftView;
class QFont;
class QMimeData;
class QObject;
class QRectF;
struct DocRange;
struct CpLocator;
struct DocRecord;
struct FormatLineContext;
struct KinkInfo;
struct PaneRecord;
struct PropsRecord;

// A pane's range as a location and a length.
struct PaneSpan {
    int32_t location = 0;
    int32_t length = 0;
};

// A selection as a location and a length; a cell selection has location
// kNotFound.
struct SelectionRange {
    int64_t location;
    int64_t length;
};

// The object through which the user interface holds a text-engine
// document: it owns one record, carries the document's locks and state
// flags, answers its sizes and announces its closing ("lxb.docClosing").
// Editing hosts' undo, spelling and link-detection state is kept but never
// started in this program.
class LXDocument {
  public:
    // Null when the record cannot be made.
    static std::unique_ptr<LXDocument> create();
    ~LXDocument();
    LXDocument(const LXDocument&) = delete;
    LXDocument& operator=(const LXDocument&) = delete;

    DocRecord* lumovexDoc() const { return lumovexDoc_; }

    // Life cycle.
    // For editing hosts: follows the application's activation.
    void awake();
    // Releases the panes, posts "lxb.docClosing" and stops observing.
    void documentWillClose();

    // Activation.
    void setActive(bool active);
    void activate();
    void deactivate();
    void selectionChanged() { undoDomain_ = 1; }
    void documentDidChange() { everEdited_ = true; }

    // Sizes.
    int32_t userLength() const;
    int32_t totalLength() const;
    // Points.
    QSizeF paperSize() const;
    // Width (low half) and height (high half) in EMU, less the margins.
    uint64_t pageSize() const;

    // State.
    bool isDirty() const;
    bool isLocked() const { return locked_; }
    void setLocked(bool locked) { locked_ = locked; }
    bool isLoading() const { return loading_; }
    void setLoading(bool loading) { loading_ = loading; }
    bool blockChanges() const { return blockChanges_; }
    void setBlockChanges(bool block) { blockChanges_ = block; }
    bool blockSelection() const { return blockSelection_; }
    void setBlockSelection(bool block) { blockSelection_ = block; }
    bool backgroundChanges() const { return backgroundChanges_; }
    void setBackgroundChanges(bool changes) { backgroundChanges_ = changes; }
    bool suppressUndo() const { return suppressUndo_; }
    void setSuppressUndo(bool suppress) { suppressUndo_ = suppress; }
    bool everEdited() const { return everEdited_; }
    bool isClosing() const { return closing_; }
    uint32_t findSequenceID() const { return findSequenceID_; }
    void setFindSequenceID(uint32_t id) { findSequenceID_ = id; }
    int32_t linkCandidate() const { return linkCandidate_; }
    int32_t linkInvalidation() const { return linkInvalidation_; }
    int32_t spellCandidate() const { return spellCandidate_; }
    int64_t spellerTag() const { return spellerTag_; }
    void setSpellerTag(int64_t tag) { spellerTag_ = tag; }
    const QStringList& localDictionary() const { return localDictionary_; }
    void setLocalDictionary(const QStringList& words) { localDictionary_ = words; }
    uint64_t changeLockCount() const { return changeLockCount_; }
    int32_t undoDomain() const { return undoDomain_; }
    uint64_t undoFrameIndex() const { return undoFrameIndex_; }
    int32_t undoStartCp() const { return undoStartCp_; }
    int32_t undoLimitCp() const { return undoLimitCp_; }

    // Fixed answers of this program.
    bool registerPrivatePictures() const { return false; }
    bool shouldFindLinks() const { return false; }
    bool shouldCheckSpelling() const { return false; }
    bool shouldCorrectSpelling() const { return false; }
    bool skipNotesWhenSpelling() const { return true; }
    bool replaceFindAgain(bool, bool, bool) { return false; }
    bool insertOrChangeLevel(int32_t, int32_t, bool) { return false; }

    // --- Copying (selection_copy.cpp)
    // Copies the current pane's selection into a new clipboard document and
    // puts its flavours on the clipboard: plain text (with RTF and HTML when
    // the engine options ask for them), or for one picture TIFF, PNG and its
    // GUID. False, with the clipboard untouched, when nothing was copied.
    bool copySelection();
    // The same into the given data instead of the clipboard: the clipboard
    // document the copy made, now the caller's, or null; the current
    // clipboard document stays.
    DocRecord* copyToPasteboard(QMimeData* pasteboard);

    // --- Editing operations (lx_document_edit.cpp)
    // The engine is read-only here: of these the help window sends
    // setNormalFont and the selection's validation isTableSelected; the rest
    // are the document object's actions for an editing host.

    // Makes the font's family and size those of Normal and of the text:
    // with force every character record gets them, without only the records
    // that had Normal's old family or size.
    void setNormalFont(const QFont& font, bool force);

    // Lists: a list of the selection with the record, or the selection's
    // list removed for null.
    void insertList(PropsRecord* listProps);
    void convertList() { insertList(nullptr); }
    void changeListIndent(bool deeper);
    // The normal list record with its first level by the type character
    // ("#" checkbox, "*" bullet, "-" dash, "1" number); any other character
    // gives an empty record of no kind.
    void getDefaultProps(PropsRecord* outProps, char16_t typeCharacter);
    bool autoCreateList() { return false; }
    bool handleListTab(bool) { return false; }

    // Tables and lists around the selection start. pane null: the current
    // pane.
    bool isTableSelected(PaneRecord* pane, DocRange* outRange);
    void selectTable();
    void selectTableRows();
    void selectList();

    // Pictures.
    int64_t pictureCount() const;
    // The image of every picture entry, null for an entry without one.
    std::vector<KLImage*> pictures() const;
    KLImage* pictureForIndex(int64_t index) const;
    // The new entry's index (the table takes the image), kNoIndex on failure.
    uint32_t addPicture(KLImage* image);
    void addAndInsertPicture(KLImage* image);
    void insertPictureWithIndex(uint32_t index);

    // Links under a context menu: the knots of the line the menu was made
    // for; a menu item's tag is the index of its knot's entry.
    void saveKinkInfo(const FormatLineContext& line);
    const std::vector<KinkInfo>& kinkInfos() const { return kinkInfos_; }
    // Puts the link's target on the clipboard as text and as a URL, with its
    // name when it has one.
    void copyLink(int64_t tag);
    // Follows the link's target: opens a file, or reveals it when the engine
    // option that makes clicks open files is set (the other of a click).
    void openLinkFile(int64_t tag);
    void executeSpecial(int64_t) {}
    // No dictionary panel on this platform: NO.
    bool lookupInDictionary() { return false; }

    // The editing surface that does nothing in this program.
    void cut() {}
    bool deleteForward(bool, bool, bool) { return false; }
    bool deleteForwardByParagraph(bool, bool) { return false; }
    void handleFkey(int64_t, uint64_t) {}
    bool insert(const QString&, bool, bool) { return false; }
    void insertCheckbox() {}
    void insertDivider(int64_t, bool) {}
    void insertLink(const QString&, const QString&) {}
    void changeBaseline(int64_t, bool) {}
    void changeCase() {}
    void insertOrObeyTab(bool) {}
    void insertOrObeyForcedTab(bool) {}
    void paste(bool) {}
    bool pasteInternal(bool) { return false; }
    void createBookmark(const QString&) {}
    void updateBookmark(const QString&, int32_t) {}
    void sortWithOptions(uint64_t) {}
    uint32_t newUndoID() { return 0; }
    void setLastUndoName(const QString&) {}
    void changeParaIndent(bool) {}
    void insertNewTableRows(int64_t, int64_t, double) {}
    void convertTable() {}
    void fitColumns(bool) {}
    void insertTableDelimiter(int64_t) {}
    void insertInTable(bool, bool) {}
    void deleteInTable(int64_t) {}
    void addRow() {}
    void checkboxTableColumns() {}
    void deactivateLink(bool) {}

    // --- Display: the bridge between views and panes (pane_display.cpp).
    // A view without a pane is ignored by all of them.
    // Draws the lines of the view's pane that meet the rectangle (bounds
    // coordinates) with the current painter.
    void drawView(LXDraftView* view, const QRectF& clip);
    int32_t draftWidth(LXDraftView* view);
    // Discards the layout of the view's pane; with no view, makes the whole
    // text stale in the panes that have views.
    void trashDisplay(LXDraftView* view);
    bool draftFitsToWindow(LXDraftView* view);
    void blinkInsertionPoint();
    void hideInsertionPoint();
    bool showingBounds();
    void toggleShowBounds();
    bool showingMarks();
    void toggleShowMarks();
    PaneRecord* paneForView(const LXDraftView* view) const;
    uint32_t paneForDisplayMode(int32_t) const { return 0xFFFFFFFF; }
    LXDraftView* currentPaneView();
    PaneRecord* currentPane();
    void closeAllPanes();
    double leftPaneEdge(LXDraftView* view);
    void setDisplayMode(int32_t, LXDraftView*) {}
    bool createAnnotationPaneForRange(int32_t, int32_t) { return false; }
    uint32_t createPane(int32_t, int32_t, bool) { return 0xFFFFFFFF; }
    void focusView(LXDraftView* view);
    void unfocusView(LXDraftView* view);
    void selectPane(uint32_t) {}
    void focusPane(uint32_t index);
    PaneSpan paneRange(LXDraftView* view);
    // The cps the view shows, for the vertical scroller.
    int32_t draftHeight(LXDraftView* view);
    float maxDraftWidth() const;
    // Vertical: by lines (unit 0) or pages (1), of which only the sign
    // counts, or to a cp from the range start (2). Horizontal: the lines
    // follow the scroll view's position.
    void scrollDraft(LXDraftView* view, int32_t position, int32_t unit, bool vertical);
    void scrollByPage(bool, LXDraftView*) {}
    // How many single-line scrolls a wheel delta (points, positive up)
    // stands for: 1 to 40.
    uint32_t lineCountForDelta(double delta, LXDraftView* view);

    // --- Help loading
    // Takes over the record (a document read elsewhere) in place of its own,
    // which is destroyed; only before the document is shown in a view.
    void adoptRecord(DocRecord* record);

    // --- Selection: mouse selections, navigation keys and the selection's state
    // Engine modifier bits of the platform's modifier flags.
    static uint8_t convertModifiers(Qt::KeyboardModifiers modifiers);
    // Bits for menu validation; 0 while the document is loading.
    uint32_t selectionMask() const;
    SelectionRange selectionRange() const;
    void setSelection(SelectionRange range);
    // Brings the selection into view and flashes it; with Option held first
    // returns to the saved insertion point.
    bool showSelection();
    // The click point in the view's coordinates; true while a mouse
    // selection is in progress after the call.
    bool startSelection(QPointF point, LXDraftView* view, int32_t selectionType,
                        Qt::KeyboardModifiers modifiers);
    void continueSelection(QPointF point);
    void endSelection();
    // forcedModifiers 0 takes the keys held now.
    void performSelectionKey(uint32_t key, uint32_t forcedModifiers, LXDraftView* view);
    bool selectionBegun() const { return selectionBegun_; }
    // The cursor for a point of the view; none without a pane of the view.
    std::optional<Qt::CursorShape> setCursor(QPointF point, LXDraftView* view, CpLocator* locator);

    // Finding, with the process-wide find state (text/model/find_state.h).
    // Runs the current find forward (from the selection's end, or from the
    // top) or backward from the selection's start; a hit is selected and
    // flashed, or in a help document announced with "lxb.helpFound". A
    // failed find leaves the selection as it was.
    bool performFind(bool fromStart, bool forward);
    // The next reference to a bookmark that no longer exists; beeps when
    // there is none.
    bool findBrokenLink(bool fromStart);
    // Forgets find state that points into this document's knots.
    void wipeDocMemory();

  private:
    explicit LXDocument(DocRecord* record);

    DocRecord* lumovexDoc_;
    int32_t colorApplication_ = 0;
    uint32_t undoID_ = 0;
    int32_t undoDomain_ = 1;
    int32_t undoProperty_ = 0;
    uint64_t undoFrameIndex_ = 0xFFFFFFFF;
    int32_t undoStartCp_ = -1;
    int32_t undoLimitCp_ = -1;
    bool suppressUndo_ = false;
    bool selectionBegun_ = false;
    bool blockSelection_ = false;
    bool blockChanges_ = false;
    bool locked_ = false;
    bool everEdited_ = false;
    bool loading_ = true;
    bool closing_ = false;
    uint64_t changeLockCount_ = 0;
    int64_t spellerTag_ = 0;
    QStringList localDictionary_;
    int32_t spellCandidate_ = 0;
    int32_t linkCandidate_ = 0;
    int32_t linkInvalidation_ = 0;
    uint32_t findSequenceID_ = 0;
    bool backgroundEnabled_ = false;
    bool backgroundChanges_ = false;
    std::unique_ptr<QObject> activation_;  // the application's activation signals, after awake
    std::vector<KinkInfo> kinkInfos_;
};
