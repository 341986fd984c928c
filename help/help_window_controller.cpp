/*
 * Runs one help window: an outline of topics beside the text of one document, with history, search
 * hits and remembered state. The constructor builds the widgets, and prepareToShow then needs the
 * document's chapters to fill the outline and set up the pane that jumpToTopic works on. Outline
 * clicks, next and previous, links, search hits and history steps all go through jumpToTopic,
 * which sets currentTopic_, the selection, the title and the tools. While navigationDepth_ is
 * above zero, outline changes start no jump and selections are not recorded. Closing saves the
 * place and open topics of the built-in help, the case where filePath_ is empty.
 */
#include "help/help_window_controller.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "foundation/environment/kernel.h"
#include "help/help_deferred_work.h"
#include "help/help_settings.h"
#include "help/help_topics.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/base/platform_types.h"
#include "platform/base/system_beep.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/windows/window_tabbing.h"
#include "shell/services/shared_panels.h"
#include "shell/toolbar/toolbar_content_view.h"
#include "shell/toolbar/toolbar_view.h"
#include "shell/windows/window_fitting.h"
#include "text/layout/continuous_layout.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/style_editing.h"
#include "text/model/styles.h"
#include "text/model/word_limits.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/found_text.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QMainWindow>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kOutlineWidth = 220;

// The memory of expanded and collapsed topics, shared by every help window
// and read once per process.
std::optional<QVariantMap>& OpenTopics() {
    static std::optional<QVariantMap> openTopics;
    return openTopics;
}

// Set before the first read, so that a later window keeps the expansions made in this process
// instead of reading the stored ones over them.
bool& OpenTopicsLoaded() {
    static bool loaded = false;
    return loaded;
}

}  // namespace

KLLumovexHelpWC::KLLumovexHelpWC() : doc_(LXDocument::create()) {
    buildWindow();
    awakeFromNib();
}

KLLumovexHelpWC::~KLLumovexHelpWC() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    action_dispatch::removeResponder(this);
    if (fontPanel_) {
        delete fontPanel_.data();
    }
    if (window_) {
        window_->removeEventFilter(this);
    }
    // The document's record goes before the views that still name it.
    window_.reset();
    doc_.reset();
}

QMainWindow* KLLumovexHelpWC::window() const {
    return window_.get();
}

void KLLumovexHelpWC::buildWindow() {
    window_ = std::make_unique<QMainWindow>();
    // window_ owns the window; deletion by Qt on close would free it a second time.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->resize(900, 640);
    window_->setMinimumSize(480, 320);
    // A plain main window would share the register windows' kind, and a
    // document opened while the help is in front would become its tab.
    window_tabbing::setTabbingIdentifier(window_.get(), QStringLiteral("kl.helpWindow"));
    window_tabbing::setTabbingMode(window_.get(), window_tabbing::TabbingMode::Disallowed);
    auto* content = new KLToolbarContentView(window_.get());
    window_->setCentralWidget(content);
    toolbarView_ = new KLToolbarView(content);
    containerView_ = new QWidget(content);
    auto* layout = new QVBoxLayout(containerView_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, containerView_);
    topicList_ = new QTreeView(splitter);
    topicList_->setHeaderHidden(true);
    topicList_->setUniformRowHeights(true);
    topicList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    topicList_->setSelectionMode(QAbstractItemView::SingleSelection);
    topics_ = new HelpTopicModel(this);
    topicList_->setModel(topics_);
    scrollView_ = new LXDraftScrollView(splitter);
    splitter->addWidget(topicList_);
    splitter->addWidget(scrollView_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kOutlineWidth, 900 - kOutlineWidth});
    layout->addWidget(splitter);
    toolbarView_->setContainerView(containerView_);
    content->setParts(toolbarView_, containerView_);
    action_dispatch::setResponder(content, this);
    buildMenus();
    window_->installEventFilter(this);
    // Setting a model gives the view a new selection model, so this connection has to come after
    // setModel.
    connect(topicList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineSelectionChanged(); });
    // Expansions made by code arrive here too, such as those of ensureCurrentTopic. The state is
    // kept by name, so topics of the same name share one entry; help opened from a file records
    // nothing.
    connect(topicList_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (filePath_.isEmpty() && OpenTopics()) {
            (*OpenTopics())[topics_->topic(topics_->chapterOfIndex(index))->name] = true;
        }
    });
    connect(topicList_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (filePath_.isEmpty() && OpenTopics()) {
            (*OpenTopics())[topics_->topic(topics_->chapterOfIndex(index))->name] = false;
        }
    });
}

void KLLumovexHelpWC::awakeFromNib() {
    addActions();
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("lxb.docClosing"), doc_.get(), [this](const KLNotification&) {
        // The document is going: the outline lets go of it.
        topicList_->setModel(nullptr);
    });
    center.addObserver(this, QString::fromLatin1(notification::kDarkMode), nullptr,
                       [this](const KLNotification&) { changeDarkMode(); });
    center.addObserver(this, QString::fromLatin1(kHelpFoundNotification), this,
                       [this](const KLNotification& note) {
                           int32_t start = 0;
                           int32_t length = 0;
                           // The info gives a start and a length, the range an end past its last
                           // character: 120 and 5 become 120 to 125.
                           if (FoundRangeFromInfo(note.userInfo, &start, &length)) {
                               showFindResult(DocRange{doc_->lumovexDoc(), start, start + length});
                           }
                       });
    changeDarkMode();
    toolbarView_->awakeFromNib(this);
}

void KLLumovexHelpWC::changeDarkMode() {
    // Before the kernel has read the appearance the colour is not set yet.
    if (!g_outlineViewBackground.isValid()) {
        return;
    }
    QPalette palette = topicList_->palette();
    palette.setColor(QPalette::Base, g_outlineViewBackground);
    topicList_->setPalette(palette);
}

bool KLLumovexHelpWC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get()) {
        if (event->type() == QEvent::Close && !closed_) {
            windowWillClose();
        } else if (event->type() == QEvent::WindowActivate) {
            doc_->setActive(true);
        } else if (event->type() == QEvent::WindowDeactivate) {
            doc_->setActive(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- Preparing

void KLLumovexHelpWC::prepareToShow() {
    DocRecord* doc = doc_->lumovexDoc();
    QStringList names;
    for (int64_t chapter = 0; chapter < doc->chapterCps->count(); ++chapter) {
        names.append(ChapterName(doc, uint32_t(chapter)));
    }
    topics_->setChapterNames(names);
    if (!OpenTopicsLoaded()) {
        OpenTopicsLoaded() = true;
        OpenTopics() = SavedOpenTopics();
    }
    // Taken before the empty map is put in: it tells a start without any memory, where expandTopic
    // opens and records each expandable topic, from one with a memory to follow.
    const bool haveStatus = OpenTopics().has_value();
    if (!OpenTopics()) {
        OpenTopics() = QVariantMap();
    }
    helpView_ = new KLLumovexHelpView;
    helpView_->setWindowController(this);
    helpView_->setViewService(this);
    helpView_->setDocument(doc_.get());
    doc_->closeAllPanes();
    SetupPane(doc, helpView_);
    PaneRecord* pane = CurrentPane(doc);
    pane->textInset = 8.0f;
    scrollView_->setup(false);
    scrollView_->setDocumentView(helpView_);
    scrollView_->setDocument(doc_.get());
    // The setting is in percent and performZoom takes a factor, so 150 becomes 1.5. The pane has
    // to exist by now, since the help view ignores a zoom without one.
    performZoom(double(SavedHelpZoom()) / 100.0);
    focusText();
    for (const HelpTopic* topic : topics_->topLevelTopics()) {
        expandTopic(topic, haveStatus);
    }
    fitOutlineToTitles();
    // Its size is in points: at a high scale factor a small screen holds
    // less of it, and its search field and scroll bar must stay on it.
    if (!window_->isVisible()) {
        defaultSize_ = window_->size();
        FitNewWindowToScreen(window_.get());
    }
    ensureCurrentTopic();
    if (filePath_.isEmpty()) {
        changeFont(std::nullopt);
    } else {
        importPreferenceStyles();
    }
    pane->layoutInUse = 1;
    // The toolbar takes its height now rather than on its timer once the
    // window shows: the text is laid out once, at its size, before a place or
    // a selection is shown in it.
    toolbarView_->enforceHeight(false);
}

void KLLumovexHelpWC::importPreferenceStyles() {
    DocRecord* doc = doc_->lumovexDoc();
    if (!g_prefDoc || g_prefDoc == doc) {
        return;
    }
    for (uint32_t DocRecord::*normal : {&DocRecord::normalChapterProps, &DocRecord::normalTableProps}) {
        PropsRecord record;
        if (PropsAtIndex(g_prefDoc, g_prefDoc->*normal, &record)) {
            // An index counts in its own document's table. The properties are therefore looked up
            // in this document as a record without an index, and the index found here is stored;
            // on kNoIndex the old one stays.
            record.ownIndex = kNoIndex;
            const uint32_t index = IndexForProperties(doc, &record);
            if (index != kNoIndex) {
                doc->*normal = index;
            }
        }
    }
    const int64_t count = g_prefDoc->styles->count();
    // One slot per preference style, all kNoIndex at the start, handed to each ImportStyle call.
    // If the map cannot be made, both loops are skipped and the document keeps the styles it has.
    std::unique_ptr<KLArray> map = KLArray::create(sizeof(uint32_t), uint64_t(std::max<int64_t>(count, 1)));
    for (int64_t i = 0; map && i < count; ++i) {
        map->addEntry(&kNoIndex);
    }
    for (int64_t i = 0; map && i < count; ++i) {
        StyleRecord style;
        if (GetStyleRecord(g_prefDoc, uint32_t(i), &style) && style.type != kFreeStyleSlot &&
            ImportStyle(doc, g_prefDoc, uint32_t(i), map.get()) == kNoIndex) {
            break;  // what was imported so far stays
        }
    }
    RebuildStyleList(doc);
}

void KLLumovexHelpWC::expandTopic(const HelpTopic* topic, bool haveOpenStatus) {
    // Works down from a topic to the ones below it. Help from a file opens everything; the
    // built-in help follows the memory, where a name without an entry stays closed, or opens and
    // records everything when there was no memory.
    if (!topics_->isExpandable(topic)) {
        return;
    }
    const QModelIndex index = topics_->indexOfChapter(topic->chapter);
    if (!filePath_.isEmpty()) {
        topicList_->expand(index);
    } else if (haveOpenStatus) {
        if (OpenTopics()->value(topic->name).toBool()) {
            topicList_->expand(index);
        }
    } else {
        (*OpenTopics())[topic->name] = true;
        topicList_->expand(index);
    }
    // Topics below a closed one are visited as well, so that opening it later shows them in their
    // remembered state.
    for (const HelpTopic* child : topic->children) {
        expandTopic(child, haveOpenStatus);
    }
}

void KLLumovexHelpWC::fitOutlineToTitles() {
    auto* splitter = qobject_cast<QSplitter*>(topicList_->parentWidget());
    if (!splitter) {
        return;
    }
    int widest = 0;
    for (int64_t chapter = 0; chapter < topics_->chapterCount(); ++chapter) {
        const QModelIndex row = topics_->indexOfChapter(chapter);
        if (!row.isValid()) {
            continue;
        }
        // A decorated root indents even the top rows by one step: a level-2 topic has two parents
        // and so a depth of 3, which at an indentation of 20 adds 60 to its own width.
        int depth = topicList_->rootIsDecorated() ? 1 : 0;
        for (QModelIndex parent = row.parent(); parent.isValid(); parent = parent.parent()) {
            ++depth;
        }
        widest =
            std::max(widest, depth * topicList_->indentation() + topicList_->sizeHintForIndex(row).width());
    }
    // Room for the frame and a scroll bar; the text keeps most of the window.
    const int chrome = 2 * topicList_->frameWidth() +
                       topicList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, topicList_);
    const int total = window_->width();
    // At least the usual width and at most two fifths of the window: of 900, a need of 500 gives
    // 360 and a need of 150 gives 220. The inner max keeps the upper bound from falling below the
    // lower one, as std::clamp demands.
    const int outline = std::clamp(widest + chrome, kOutlineWidth, std::max(kOutlineWidth, total * 2 / 5));
    // A new window grows by what its outline takes beyond the usual width, so
    // the text keeps the room its tables' columns are sized for.
    int text = std::max(0, total - outline);
    // With an outline of 300 in a window of 900, a visible window leaves the text 600; a window
    // not yet shown gives it 680 and grows to 980.
    if (!window_->isVisible()) {
        text = std::max(text, total - kOutlineWidth);
        window_->resize(outline + text, window_->height());
    }
    splitter->setSizes({outline, text});
}

void KLLumovexHelpWC::ensureCurrentTopic() {
    // Setting the current row below changes the outline's selection, which would otherwise call
    // jumpToTopic again from within itself.
    ++navigationDepth_;
    const HelpTopic* current = topics_->topic(currentTopic_);
    const HelpTopic* top = nullptr;
    for (int64_t chapter = currentTopic_; chapter >= 0 && !top; --chapter) {
        const HelpTopic* topic = topics_->topic(chapter);
        top = topic && topic->level == 0 ? topic : nullptr;
    }
    if (top && topics_->isExpandable(top)) {
        topicList_->expand(topics_->indexOfChapter(top->chapter));
    }
    // For a level-2 topic the level-1 parent is opened, so its row can be seen; for a level-1
    // topic it is the topic itself, so its own children show. With A, tab B, two tabs C, being at
    // C opens A and B.
    const HelpTopic* own = current && current->level == 2 ? current->parent : current;
    if (own && own != top && topics_->isExpandable(own)) {
        topicList_->expand(topics_->indexOfChapter(own->chapter));
    }
    const QModelIndex row = topics_->indexOfChapter(currentTopic_);
    if (row.isValid()) {
        topicList_->setCurrentIndex(row);
        topicList_->scrollTo(row, QAbstractItemView::PositionAtCenter);
    } else {
        topicList_->clearSelection();
    }
    --navigationDepth_;
}

void KLLumovexHelpWC::outlineSelectionChanged() {
    if (navigationDepth_ != 0) {
        return;
    }
    const QModelIndexList selected = topicList_->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) {
        jumpToTopic(topics_->chapterOfIndex(selected.front()), kNotFound, true);
    }
}

// --- Topics

DocRange KLLumovexHelpWC::chapterRange(int64_t chapter) const {
    DocRecord* doc = doc_->lumovexDoc();
    KLArrayCP* chapters = doc->chapterCps;
    // A number outside the chapters stands for the whole document. For the last chapter the entry
    // after it is read, so chapterCps must hold a closing position past its last chapter.
    if (chapter < 0 || chapter >= chapters->count()) {
        return DocRange{doc, 0, doc->totalLength};
    }
    return DocRange{doc, chapters->cpAtIndex(chapter), chapters->cpAtIndex(chapter + 1)};
}

int64_t KLLumovexHelpWC::chapterOfCp(int32_t cp) const {
    const int64_t index = doc_->lumovexDoc()->chapterCps->indexOfCp(cp);
    // An index outside the chapters is pulled to the nearest one; with no chapters the result is
    // 0, which jumpToTopic then refuses.
    return std::clamp<int64_t>(index, 0, std::max<int64_t>(0, topics_->chapterCount() - 1));
}

int64_t KLLumovexHelpWC::bookmarkIndexAtOrAfter(int32_t cp) const {
    KLArrayCP* bookmarks = doc_->lumovexDoc()->bookmarkCps;
    const int64_t index = bookmarks->indexOfCpAfter(cp);
    return index >= 0 && index < bookmarks->count() ? index : -1;
}

void KLLumovexHelpWC::jumpToTopic(int64_t topic, int64_t bookmark, bool record) {
    // kNotFound as the topic asks for the saved place, otherwise topic is a chapter number.
    // bookmark counts from the topic's first bookmark, and record decides whether the jump enters
    // the history. Without a pane it only beeps.
    DocRecord* doc = doc_->lumovexDoc();
    if (!doc || doc->paneCount == 0) {
        SystemBeep();
        return;
    }
    std::optional<int32_t> position;
    if (topic == kNotFound) {
        // An outdated saved place: a topic the document no longer has shows
        // the first from its start (the position was counted in another
        // topic), a position outside its topic the topic's start.
        const std::optional<HelpPlace> place = SavedHelpPlace();
        const bool known = place && place->topic >= 0 && place->topic < topics_->chapterCount();
        topic = known ? place->topic : 0;
        // The saved position is an offset: in a topic from 1000 to 1500, 200 gives 1200, while 600
        // gives 1600 and falls back to 1000. The sum is made in 64 bits, so a large stored offset
        // cannot overflow.
        const DocRange range = chapterRange(topic);
        const int64_t at = int64_t(range.start) + (known ? place->position : 0);
        position = at >= range.start && at < range.end ? int32_t(at) : range.start;
        bookmark = kNotFound;
    } else if (topic < 0 || topic >= topics_->chapterCount()) {
        SystemBeep();
        return;
    }
    PaneRecord* pane = CurrentPane(doc);
    doc_->trashDisplay(helpView_);
    selectionAwaitsView_ = false;
    currentTopic_ = topic;
    pane->chapterIndex = uint32_t(topic);
    ensureCurrentTopic();
    setWindowTitleForTopic();
    const DocRange range = chapterRange(topic);
    int32_t start = position.value_or(range.start);
    int32_t end = start;
    if (bookmark != kNotFound && bookmark >= 0) {
        // With the topic's first bookmark at index 12, bookmark 2 is entry 14. It counts only
        // while it lies before the topic's end; otherwise the selection stays at the topic's
        // start.
        const int64_t first = bookmarkIndexAtOrAfter(range.start);
        KLArrayCP* bookmarks = doc->bookmarkCps;
        if (first >= 0 && first + bookmark < bookmarks->count() &&
            bookmarks->cpAtIndex(first + bookmark) < range.end) {
            start = bookmarks->cpAtIndex(first + bookmark);
            end = std::max(start, std::min(SentenceLimit(doc, start), range.end));
            // A bookmark that shows nothing of itself (a heading's anchor at
            // the heading's end) selects the sentence it ends.
            if (VisibleCpCore(doc, pane, start, true, true) >= end) {
                start = std::max(range.start, SentenceStart(doc, start));
            }
        }
    }
    SelectCpsCore(doc, start, end);
    if (position) {
        // A restored place fixes the first visible position itself, so no scrolling to the
        // selection follows that could move it.
        if (*position != pane->firstVisibleCp) {
            doc_->trashDisplay(helpView_);
            pane->firstVisibleCp = *position;
        }
    } else {
        pane->firstVisibleCp = range.start;
        // Runs later and so shows the selection of that moment: showFindResult and navigate
        // replace the one made here after this call returns.
        DeferHelpWork(this, 0, [this] { showSelection(); });
    }
    if (record) {
        saveSelection();
    }
    if (LXDraftScrollView* scroll = helpView_ ? helpView_->enclosingScrollView() : nullptr) {
        scroll->resetKnobs();
    }
    if (const QModelIndex row = topics_->indexOfChapter(currentTopic_); row.isValid()) {
        topicList_->scrollTo(row);
    }
    updateTopicTool();
}

void KLLumovexHelpWC::setWindowTitleForTopic() {
    const HelpTopic* topic = topics_->topic(currentTopic_);
    const QString name = topic ? topic->name : QString();
    if (filePath_.isEmpty()) {
        window_->setWindowTitle(QStringLiteral("%1 Help — %2").arg(g_appName, name));
        return;
    }
    const QString file = QFileInfo(filePath_).completeBaseName();
    window_->setWindowTitle(name.isEmpty() ? file : QStringLiteral("%1 — %2").arg(file, name));
}

void KLLumovexHelpWC::jumpNextChapter() {
    jumpToTopic(currentTopic_ + 1, kNotFound, true);
}

void KLLumovexHelpWC::jumpPreviousChapter() {
    jumpToTopic(currentTopic_ - 1, kNotFound, true);
}

void KLLumovexHelpWC::followLink(int32_t cp) {
    // The link's bookmark is turned into a number within its topic, which jumpToTopic turns back:
    // entry 14 with the topic's first at 12 becomes 2. A link before that first bookmark counts as
    // 0, and without any bookmark from the topic's start on nothing happens.
    const int64_t topic = chapterOfCp(cp);
    const int64_t first = bookmarkIndexAtOrAfter(chapterRange(topic).start);
    if (first < 0) {
        return;
    }
    const int64_t at = doc_->lumovexDoc()->bookmarkCps->indexOfCp(cp);
    jumpToTopic(topic, std::max<int64_t>(0, at - first), true);
}

void KLLumovexHelpWC::showFindResult(const DocRange& range) {
    // Not recorded yet, since jumpToTopic has selected only the topic's start; the history takes
    // the found range once it is selected.
    jumpToTopic(chapterOfCp(range.start), kNotFound, false);
    DocRecord* doc = doc_->lumovexDoc();
    SelectCpsCore(doc, range.start, range.end, true);
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(kFlashNotification),
                                               CurrentPane(doc)->view);
    saveSelection();
}

void KLLumovexHelpWC::showSelection() {
    DocRecord* doc = doc_ ? doc_->lumovexDoc() : nullptr;
    if (!doc || doc->paneCount == 0) {
        return;
    }
    // A view not yet shown has no size to bring the selection into view in:
    // that waits until it is shown.
    selectionAwaitsView_ = helpView_ && !helpView_->isVisible();
    if (selectionAwaitsView_) {
        return;
    }
    // Whether the selection shows is read from the lines laid out: without
    // them (the view not drawn since the topic changed) it would always be
    // scrolled, and the place would depend on whether a redraw came first.
    PaneRecord* pane = CurrentPane(doc);
    if (pane->lines->count() == 0) {
        CalculateLines(doc, pane, nullptr);
    }
    ShowSelection(doc, false, false);
}

void KLLumovexHelpWC::viewShown(KLLumovexHelpView*) {
    if (selectionAwaitsView_) {
        showSelection();
    }
}

bool KLLumovexHelpWC::useStandardKeys() {
    return g_advancedUser != 0;
}

void KLLumovexHelpWC::focusView(KLLumovexHelpView* view) {
    doc_->focusView(view);
    updateZoomTool(view->zoomValue());
}

// --- History

void KLLumovexHelpWC::saveSelection() {
    if (navigationDepth_ != 0) {
        return;
    }
    DocRecord* doc = doc_->lumovexDoc();
    const SelectionRecord& selection = CurrentPane(doc)->selection;
    history_.record(HelpHistoryEntry{doc, selection.start, selection.end});
    updateNavTool();
}

void KLLumovexHelpWC::navigate(bool backward) {
    HelpHistoryEntry entry;
    if (!history_.step(backward, &entry)) {
        return;
    }
    // Held up during the whole step, so that neither the outline's selection nor a nested
    // saveSelection adds an entry to the history being walked.
    ++navigationDepth_;
    focusText();
    InvalidateSel(entry.doc);
    jumpToTopic(chapterOfCp(entry.start), kNotFound, false);
    // The entry's selection goes in after the jump, which puts it at the topic's start.
    SelectCpsCore(entry.doc, entry.start, entry.end);
    showSelection();
    --navigationDepth_;
    updateNavTool();
}

KLToolbarSegments* KLLumovexHelpWC::segmentsWithTag(int64_t tag) const {
    for (const ToolbarToolRecord& tool : toolbarView_->tools()) {
        if (tool.item && tool.item->tag == tag) {
            // A tool whose view is of another kind is passed over; null means the toolbar holds no
            // such tool, and the callers then change nothing.
            if (auto* segments = qobject_cast<KLToolbarSegments*>(tool.view())) {
                return segments;
            }
        }
    }
    return nullptr;
}

bool KLLumovexHelpWC::isSegmentEnabled(int64_t tag, uint64_t segment) const {
    const KLToolbarSegments* segments = segmentsWithTag(tag);
    return segments && segments->isTabEnabled(segment);
}

void KLLumovexHelpWC::updateNavTool() {
    if (KLToolbarSegments* segments = segmentsWithTag(1)) {
        segments->setEnabled(history_.canGoBack(), 0);
        segments->setEnabled(history_.canGoForward(), 1);
    }
}

void KLLumovexHelpWC::updateTopicTool() {
    if (KLToolbarSegments* segments = segmentsWithTag(2)) {
        // With five chapters, numbers 0 to 4, the first topic disables segment 0 and the last
        // disables segment 1, since 4 + 1 is not below 5.
        segments->setEnabled(currentTopic_ > 0, 0);
        segments->setEnabled(currentTopic_ + 1 < topics_->chapterCount(), 1);
    }
}

void KLLumovexHelpWC::focusText() {
    if (helpView_) {
        helpView_->setFocus(Qt::OtherFocusReason);
    }
}

// --- Closing

void KLLumovexHelpWC::windowWillClose() {
    // Set first, so that a second Close event does not save and release again.
    closed_ = true;
    DocRecord* doc = doc_->lumovexDoc();
    if (filePath_.isEmpty() && doc->paneCount > 0) {
        const int32_t start = chapterRange(currentTopic_).start;
        // Counted from the topic's start, as jumpToTopic reads it back: a first visible position
        // of 1200 in a topic that starts at 1000 is saved as 200. A position before the topic's
        // start is saved as 0.
        SaveHelpPlace(HelpPlace{currentTopic_, std::max(0, doc->panes[0].firstVisibleCp - start)});
        if (OpenTopics()) {
            SaveOpenTopics(*OpenTopics());
        }
    }
    doc_->documentWillClose();
    ClosePanels();
    // The call comes from the window's own event handling, so deleting the controller, and with it
    // the window, waits until that is over.
    deleteLater();
}
