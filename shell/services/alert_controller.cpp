#include "shell/services/alert_controller.h"

#include "foundation/environment/kernel.h"
#include "foundation/strings/char_types.h"
#include "platform/keys/menu_mnemonics.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// The alert window as designed, before it is fitted to its texts.
constexpr int kWindowWidth = 440;
constexpr int kWindowHeight = 182;
constexpr QRect kMessageFrame(20, 18, 400, 34);
constexpr QRect kInfoFrame(20, 58, 400, 34);
constexpr QRect kCheckboxFrame(20, 104, 400, 20);
constexpr QRect kButtonFrames[3] = {QRect(316, 136, 104, 30), QRect(204, 136, 104, 30),
                                    QRect(20, 136, 104, 30)};
constexpr int kGap = 12;
constexpr int kOutsideY = -10000;
// The explanation wraps 2 pixels inside each side of its field.
constexpr int kInfoSidePadding = 2;

const char* const kButton1Title = "OK";
const char* const kSingleButtonCheckboxTitle = "Don't show this message again";
const char* const kQuestionCheckboxTitle = "Don't ask me again";

void MoveDown(QWidget* widget, int delta) {
    widget->move(widget->x(), widget->y() + delta);
}

int NeededHeight(const QLabel* field, const QString& text) {
    const QFontMetrics metrics(field->font());
    const QRect bounds(0, 0, field->width() - 2 * kInfoSidePadding, 1 << 20);
    return metrics.boundingRect(bounds, Qt::TextWordWrap, text).height();
}

QLabel* MakeTextField(QWidget* window, const QString& name, const QRect& frame, const QFont& font) {
    auto* field = new QLabel(window);
    field->setObjectName(name);
    field->setGeometry(frame);
    field->setFont(font);
    field->setWordWrap(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return field;
}

// The character a key with Ctrl held stands for: X11 reports Ctrl+D as the
// control character 0x04, so fall back to the key itself.
QChar TypedCharacter(const QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        return text.at(0);
    }
    const int key = event->key();
    return key > 0x20 && key <= 0xFF ? QChar(key) : QChar();
}

}  // namespace

KLAlertController::KLAlertController(const QString& message, const QString& moreInfo,
                                     const QStringList& buttonStrings, bool* suppressFutureAlerts,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      suppressPtr_(suppressFutureAlerts),
      message_(message),
      moreInfo_(moreInfo),
      buttonStrings_(buttonStrings.mid(0, 3)) {
    buildWindow();
    fitWindow();
}

KLAlertController::~KLAlertController() = default;

void KLAlertController::buildWindow() {
    QFont messageFont = g_systemFont;
    messageFont.setBold(true);
    messageField_ = MakeTextField(this, QStringLiteral("messageField"), kMessageFrame, messageFont);
    infoField_ = MakeTextField(this, QStringLiteral("infoField"), kInfoFrame, g_systemFont);
    infoField_->setContentsMargins(kInfoSidePadding, 0, kInfoSidePadding, 0);
    suppressionButton_ = new QCheckBox(QString::fromLatin1(kQuestionCheckboxTitle), this);
    suppressionButton_->setGeometry(kCheckboxFrame);
    for (int tag = 0; tag < 3; ++tag) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(tag + 1));
        button->setGeometry(kButtonFrames[tag]);
        // A button with the focus is the default while it has it, as in the
        // toolkit's dialogs: Return presses it and it is drawn so.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, tag] { closeAlert(tag); });
        buttons_[tag] = button;
    }
    buttons_[0]->setText(QString::fromLatin1(kButton1Title));
    buttons_[0]->setDefault(true);
    // Tab goes through them as they stand, left to right.
    setTabOrder(suppressionButton_, buttons_[2]);
    setTabOrder(buttons_[2], buttons_[1]);
    setTabOrder(buttons_[1], buttons_[0]);
}

// The checkbox and the buttons shown get letters of their own; Ctrl with the
// first letter of button 3 answers too, so it has that one where it can.
void KLAlertController::giveMnemonics() {
    QList<QAbstractButton*> controls;
    QList<mnemonics::Wish> titles;
    const QList<QAbstractButton*> all = {suppressionButton_, buttons_[0], buttons_[1], buttons_[2]};
    for (QAbstractButton* control : all) {
        if (control->focusPolicy() == Qt::NoFocus || control->isHidden()) {
            continue;
        }
        const QString title = control->text();
        controls.append(control);
        titles.append({title, control == buttons_[2] && !title.isEmpty() ? title.at(0) : QChar()});
    }
    const QList<QChar> letters = mnemonics::chooseLetters(titles);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        controls[i]->setText(mnemonics::marked(titles[i].title, letters[i]));
    }
}

// Grows or shrinks the window by what the explanation needs and by the parts
// that are not shown, keeping the top edge.
void KLAlertController::fitWindow() {
    setWindowTitle(QGuiApplication::applicationDisplayName());
    messageField_->setText(message_);
    int delta;
    if (moreInfo_.isEmpty()) {
        delta = -(infoField_->height() + kGap);
        infoField_->hide();
    } else {
        delta = NeededHeight(infoField_, moreInfo_) - infoField_->height() + 2;
        infoField_->resize(infoField_->width(), infoField_->height() + delta);
        infoField_->setText(moreInfo_);
    }
    if (suppressPtr_) {
        MoveDown(suppressionButton_, delta);
        if (buttonStrings_.size() <= 1) {
            suppressionButton_->setText(QString::fromLatin1(kSingleButtonCheckboxTitle));
        }
    } else {
        delta -= suppressionButton_->height() + kGap;
        suppressionButton_->hide();
    }
    MoveDown(buttons_[0], delta);
    if (!buttonStrings_.isEmpty()) {
        buttons_[0]->setText(buttonStrings_.at(0));
    }
    if (buttonStrings_.size() >= 2) {
        MoveDown(buttons_[1], delta);
        buttons_[1]->setText(buttonStrings_.at(1));
    } else {
        // Out of sight for Escape only: Tab passes it by.
        buttons_[1]->move(buttons_[1]->x(), kOutsideY);
        buttons_[1]->setFocusPolicy(Qt::NoFocus);
    }
    if (buttonStrings_.size() >= 3) {
        MoveDown(buttons_[2], delta);
        buttons_[2]->setText(buttonStrings_.at(2));
    } else {
        buttons_[2]->hide();
        buttons_[2]->move(buttons_[2]->x(), kOutsideY);
    }
    setFixedSize(kWindowWidth, kWindowHeight + delta);
    giveMnemonics();
}

QPushButton* KLAlertController::button(int tag) const {
    return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr;
}

int64_t KLAlertController::runModal() {
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void KLAlertController::beginSheetModalForWindow(QWidget* hostWindow,
                                                 std::function<void(int64_t)> completionHandler) {
    hostWindow_ = hostWindow;
    if (hostWindow) {
        setParent(hostWindow, windowFlags());
    }
    setWindowModality(Qt::WindowModal);
    connect(
        this, &QDialog::finished, this,
        [completionHandler = std::move(completionHandler)](int code) {
            if (completionHandler) {
                completionHandler(code);
            }
        },
        Qt::SingleShotConnection);
    open();
}

void KLAlertController::closeAlert(int tag) {
    if (suppressPtr_) {
        *suppressPtr_ = suppressionButton_->isChecked();
    }
    done(tag);
}

// The button that has the focus, else the default button 1.
int KLAlertController::focusedTag() const {
    for (int tag = 0; tag < 3; ++tag) {
        if (buttons_[tag]->hasFocus() && buttons_[tag]->isVisible()) {
            return tag;
        }
    }
    return 0;
}

// -1 when the key is not one of the alert's.
int KLAlertController::keyAnswer(const QKeyEvent* event) const {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return focusedTag();
        case Qt::Key_Escape:
            return 1;
        default:
            break;
    }
    if (!(event->modifiers() & Qt::ControlModifier) || buttons_[2]->isHidden()) {
        return -1;
    }
    const QChar typed = TypedCharacter(event);
    const QString title = buttonStrings_.value(2);
    if (typed.isNull() || title.isEmpty() ||
        LowerCaseChar(typed.unicode()) != LowerCaseChar(title.at(0).unicode())) {
        return -1;
    }
    return 2;
}

void KLAlertController::keyPressEvent(QKeyEvent* event) {
    const int answer = keyAnswer(event);
    if (answer < 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    closeAlert(answer);
}

// The alert's keys win over shortcuts of the application's menus.
bool KLAlertController::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && keyAnswer(static_cast<QKeyEvent*>(event)) >= 0) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

// The default button starts with the focus, as on the desktop; the keys the
// buttons leave come on to the alert.
void KLAlertController::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
    buttons_[0]->setFocus(Qt::ActiveWindowFocusReason);
}

// Closing the window some other way (the window manager) counts as Escape.
void KLAlertController::reject() {
    closeAlert(1);
}
