/*
 * Turns typing, Return and menu picks in a line edit into searchRequested signals, and keeps the
 * list of recent searches. Edits reach textWasEdited, which sends at once, starts the pause timer
 * or waits for Return. Return also records the text through rememberSearch, which stores the list
 * in the user defaults by way of setRecentSearches. The magnifier builds a new menu at each click,
 * so it shows the recents as they are then.
 */
#include "shell/controls/search_field.h"

#include "platform/settings/user_defaults.h"
#include "shell/images/kl_image.h"
#include "shell/images/named_images.h"
#include "shell/look/system_fonts.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {

// The pause after typing before an incremental search is sent.
constexpr int kSearchPauseMs = 250;

// Gives an empty icon when the picture is not found. The 28 pixel bitmap at ratio 2 shows as 14 x
// 14 points.
QIcon MagnifierIcon() {
    const auto image = ImageNamed(QStringLiteral("MagnifierTemplate"));
    if (!image) {
        return {};
    }
    QImage bitmap = image->rasterized(QSize(28, 28));
    bitmap.setDevicePixelRatio(2);
    // Template pictures are shapes: draw them in the field's grey.
    QPainter painter(&bitmap);
    // SourceIn keeps the alpha already in the bitmap and replaces its colour, so only the shape
    // turns grey.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(bitmap.rect(), QColor(128, 128, 128));
    painter.end();
    return QIcon(QPixmap::fromImage(bitmap));
}

}  // namespace

KLSearchField::KLSearchField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("Search"));
    setClearButtonEnabled(true);
    setFont(SystemFont());
    QAction* magnifier = addAction(MagnifierIcon(), QLineEdit::LeadingPosition);
    connect(magnifier, &QAction::triggered, this, &KLSearchField::showSearchMenu);
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setInterval(kSearchPauseMs);
    connect(&pauseTimer_, &QTimer::timeout, this, &KLSearchField::sendSearch);
    // textEdited comes from the user's edits and not from setText, so text set by the program
    // sends no search by itself.
    connect(this, &QLineEdit::textEdited, this, &KLSearchField::textWasEdited);
}

// Loads the stored list, cut to the maximum in force now. A later setMaximumRecents does not
// shorten a list already held. An empty name leaves the current recents alone.
void KLSearchField::setRecentsAutosaveName(const QString& name) {
    autosaveName_ = name;
    if (!name.isEmpty()) {
        recents_ = KLUserDefaults::standard().stringList(name).mid(0, maximumRecents_);
    }
}

void KLSearchField::setRecentSearches(const QStringList& recents) {
    recents_ = recents.mid(0, maximumRecents_);
    if (!autosaveName_.isEmpty()) {
        KLUserDefaults::standard().setValue(autosaveName_, recents_);
    }
}

void KLSearchField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Without the stop, a search still waiting for the pause would be sent a second time after
        // this one.
        pauseTimer_.stop();
        rememberSearch(text());
        sendSearch();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void KLSearchField::textWasEdited(const QString& text) {
    // Clearing the field always searches at once.
    if (text.isEmpty() || sendsImmediately_) {
        pauseTimer_.stop();
        sendSearch();
    } else if (!sendsWholeString_) {
        // Starting a running timer begins the pause anew: keystrokes at 0, 100 and 200 ms give one
        // search at 450 ms.
        pauseTimer_.start();
    }
}

void KLSearchField::sendSearch() {
    Q_EMIT searchRequested();
}

void KLSearchField::rememberSearch(const QString& text) {
    if (text.isEmpty() || autosaveName_.isEmpty()) {
        return;
    }
    QStringList recents = recents_;
    // A repeated search moves to the front instead of appearing twice: "b" searched with recents
    // a, b gives b, a.
    recents.removeAll(text);
    recents.prepend(text);
    setRecentSearches(recents);
}

QMenu* KLSearchField::createSearchMenu() {
    auto* menu = new QMenu(this);
    if (!menuTemplate_) {
        auto* title = menu->addAction(QStringLiteral("Recent Searches"));
        title->setData(kRecentsTitleTag);
        menu->addAction(QString())->setData(kRecentsTag);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Clear Recent Searches"))->setData(kClearRecentsTag);
        menu->addAction(QStringLiteral("No Recent Searches"))->setData(kNoRecentsTag);
    } else {
        // The template's own actions are shared with this menu, not copied, so changes to them
        // show in the template too.
        for (QAction* action : menuTemplate_->actions()) {
            menu->addAction(action);
        }
    }
    addRecentItems(menu);
    return menu;
}

// Replaces the tagged placeholders by what the recent searches call for.
void KLSearchField::addRecentItems(QMenu* menu) {
    const bool haveRecents = !recents_.isEmpty();
    // actions() returns a list of its own, so the loop can insert and remove items in the menu as
    // it goes.
    for (QAction* action : menu->actions()) {
        const int tag = action->data().toInt();
        if (tag == kRecentsTag) {
            for (const QString& recent : recents_) {
                QAction* item = new QAction(recent, menu);
                connect(item, &QAction::triggered, this, [this, recent] {
                    setText(recent);
                    // setText emits no textEdited, so the search has to be sent here.
                    sendSearch();
                });
                menu->insertAction(action, item);
            }
            menu->removeAction(action);
        } else if (tag == kRecentsTitleTag || tag == kClearRecentsTag || tag == kNoRecentsTag) {
            action->setVisible(tag == kNoRecentsTag ? !haveRecents : haveRecents);
            action->setEnabled(tag == kClearRecentsTag);
        }
    }
    // Items without a tag, such as the recent searches, read as 0 here and pass through untouched.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        if (action->data().toInt() == kClearRecentsTag) {
            setRecentSearches({});
        }
    });
}

void KLSearchField::showSearchMenu() {
    QMenu* menu = createSearchMenu();
    // popup returns while the menu is still open, so the menu deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, height())));
}
