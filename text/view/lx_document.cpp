/*
 * Ties one engine record to the user interface: it owns the record, points the record's owner
 * field back at itself, and turns application and selection events into engine calls. A new
 * document counts as loading, and activate and deactivate do nothing until setActive ends that
 * state. Closing frees the panes first, and the record is destroyed only after that.
 */
#include "text/view/lx_document.h"

#include "platform/base/notification_center.h"
#include "text/layout/line_layout.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/selection_core.h"

#include <QGuiApplication>
#include <QObject>

namespace {

constexpr int32_t kNoLinkInvalidation = 2000000000;
constexpr uint64_t kEmuPerPoint = 12700;

}  // namespace

std::unique_ptr<LXDocument> LXDocument::create() {
    DocRecord* record = NewLumovexDoc(kObjectDoc);
    if (!record) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used here.
    return std::unique_ptr<LXDocument>(new LXDocument(record));
}

LXDocument::LXDocument(DocRecord* record) : lumovexDoc_(record) {
    record->owner = reinterpret_cast<uint64_t>(this);
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("lxb.selectionChange"), this,
                       [this](const KLNotification&) { selectionChanged(); });
    center.addObserver(this, QStringLiteral("lxb.redraw"), this, [](const KLNotification&) {});
}

LXDocument::~LXDocument() {
    // Observers and activation signals go first so that no callback reaches this object during
    // teardown. The record must still exist for documentWillClose, which frees its panes.
    KLNotificationCenter::defaultCenter().removeObserver(this);
    activation_.reset();
    documentWillClose();
    DestroyDocument(lumovexDoc_);
    lumovexDoc_ = nullptr;
}

void LXDocument::awake() {
    // This object is the context of the connection below: resetting it disconnects the handler,
    // and a repeated awake replaces the old connection instead of adding another.
    activation_ = std::make_unique<QObject>();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, activation_.get(),
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 activate();
                             } else {
                                 deactivate();
                             }
                         });
    }
    linkInvalidation_ = kNoLinkInvalidation;
}

void LXDocument::documentWillClose() {
    closing_ = true;
    FreeAllPanes(lumovexDoc_);
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.post(QStringLiteral("lxb.docClosing"), this);
    center.removeObserver(this);
    activation_.reset();
}

void LXDocument::setActive(bool active) {
    lumovexDoc_->active = active ? 1 : 0;
    loading_ = false;
    if (!active) {
        InvalidateSel(lumovexDoc_);
        return;
    }
    CurrentPane(lumovexDoc_)->selection.shown = 0;
    TurnOnSel(lumovexDoc_);
}

void LXDocument::activate() {
    if (!loading_) {
        InvalidateSel(lumovexDoc_);
    }
}

void LXDocument::deactivate() {
    if (!loading_) {
        InvalidateSel(lumovexDoc_);
    }
}

int32_t LXDocument::userLength() const {
    return lumovexDoc_->userLength;
}

int32_t LXDocument::totalLength() const {
    return lumovexDoc_->totalLength;
}

QSizeF LXDocument::paperSize() const {
    return QSizeF(double(lumovexDoc_->paperWidth), double(lumovexDoc_->paperHeight));
}

uint64_t LXDocument::pageSize() const {
    // Integer arithmetic: single precision would lose EMU above 2^24.
    const DocProps& props = lumovexDoc_->docProps;
    const int64_t width =
        int64_t(lumovexDoc_->paperWidth) * kEmuPerPoint - (int64_t(props.leftMargin) + props.rightMargin);
    const int64_t height =
        int64_t(lumovexDoc_->paperHeight) * kEmuPerPoint - (int64_t(props.topMargin) + props.bottomMargin);
    // The casts through uint32_t keep a negative width from spreading its sign into the height's
    // half. Paper 612 points wide with side margins of 914400 EMU each gives 7772400 - 1828800 =
    // 5943600 in the low half.
    return (uint64_t(uint32_t(int32_t(height))) << 32) | uint32_t(int32_t(width));
}

bool LXDocument::isDirty() const {
    return lumovexDoc_->dirty != 0;
}

// --- Help loading

void LXDocument::adoptRecord(DocRecord* record) {
    // Adopting the record already held must do nothing, since it would otherwise be destroyed and
    // then used.
    if (!record || record == lumovexDoc_) {
        return;
    }
    DestroyDocument(lumovexDoc_);
    lumovexDoc_ = record;
    record->owner = reinterpret_cast<uint64_t>(this);
}
