/*
 * Shows prepared panes one after another in a single modal window and builds their common parts.
 * MakeCheckerPane() makes a hidden pane and marks its default button with a property; setPane()
 * swaps it in, gives its controls their Alt letters and turns that mark into the real default
 * button. Closing runs one way: Escape and the close box only emit a request, and the controller
 * answers with endModal(), whose finished() signal is passed on as modalEnded(). runModal() waits
 * for that same signal.
 */
#include "updates/checker_window.h"

#include "platform/base/bundle_info.h"
#include "platform/keys/menu_mnemonics.h"
#include "shell/app/framework_menus.h"
#include "shell/windows/panel_windows.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace {

constexpr int kMessageWidth = 380;
// A dialog has one default button at a time; each pane names its own.
constexpr char kPaneDefault[] = "paneDefault";

// The pane's buttons and check boxes get letters of their own that Alt
// presses, as a dialog's do; a title that marks one keeps it.
void GiveLetters(QWidget* pane) {
    // Both lists are filled together, so that index i means the same control in each and in the
    // letters chosen below.
    QList<QAbstractButton*> controls;
    QList<mnemonics::Wish> titles;
    for (QAbstractButton* control : pane->findChildren<QAbstractButton*>()) {
        if (control->focusPolicy() == Qt::NoFocus || control->isHidden() || control->text().isEmpty()) {
            continue;
        }
        controls.append(control);
        // The title is kept without its mark, which marked() puts back with the letter finally
        // chosen.
        titles.append({mnemonics::plainText(control->text()), mnemonics::letterOf(control->text())});
    }
    const QList<QChar> letters = mnemonics::chooseLetters(titles);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        controls[i]->setText(mnemonics::marked(titles[i].title, letters[i]));
    }
}

}  // namespace

KLCheckerWindow::KLCheckerWindow(const QString& title) : layout_(new QVBoxLayout(this)) {
    setWindowTitle(title);
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    setProperty(kExcludedFromWindowsMenuProperty, true);
    // The layout alone sets the window's size, so it follows the pane and the user can't resize
    // it.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    connect(this, &QDialog::finished, this, &KLCheckerWindow::modalEnded);
    auto* quit = new QShortcut(QuitKeyEquivalent(), this);
    connect(quit, &QShortcut::activated, this, &KLCheckerWindow::quitRequested);
}

void KLCheckerWindow::setPane(QWidget* pane) {
    if (pane == currentPane_) {
        return;
    }
    // Taken before the swap, because fitting the window to another pane may move it.
    const QPoint topLeft = pos();
    if (currentPane_) {
        currentPane_->hide();
        // The old pane leaves the layout but stays a child of the window, so it can be shown again
        // later.
        layout_->removeWidget(currentPane_);
    }
    currentPane_ = pane;
    pane->setParent(this);
    layout_->addWidget(pane);
    pane->show();
    GiveLetters(pane);
    adjustSize();
    // A window not yet shown needs no place kept: showModal() centres it.
    if (isVisible()) {
        move(topLeft);
    }
    // The pane's default button answers Return and has the keyboard.
    for (QPushButton* button : pane->findChildren<QPushButton*>()) {
        if (button->property(kPaneDefault).toBool()) {
            button->setDefault(true);
            button->setFocus();
        }
    }
}

void KLCheckerWindow::showModal() {
    // Fitted first, because the centring below uses the final width and height.
    adjustSize();
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // A window of 400 by 200 starts 200 to the left of the screen's centre and 100 above it.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void KLCheckerWindow::runModal() {
    QEventLoop loop;
    // Connected before the window is shown, so that the loop can't miss its end.
    connect(this, &KLCheckerWindow::modalEnded, &loop, &QEventLoop::quit);
    showModal();
    loop.exec();
}

void KLCheckerWindow::endModal() {
    // Ending a hidden window does nothing, so modalEnded() is not sent a second time.
    if (isVisible()) {
        done(QDialog::Accepted);
    }
}

// QDialog's own reject() is left out on purpose: it would hide the window before the controller
// had stopped its worker.
void KLCheckerWindow::reject() {
    Q_EMIT cancelRequested();
}

CheckerPane MakeCheckerPane(QWidget* parent, const QString& message, const QString& cancelTitle,
                            const QString& proceedTitle) {
    CheckerPane pane;
    pane.widget = new QWidget(parent);
    pane.layout = new QVBoxLayout(pane.widget);
    // The window's layout already has margins; a second set would indent the pane.
    pane.layout->setContentsMargins(0, 0, 0, 0);
    pane.message = new QLabel(WithAppName(message), pane.widget);
    pane.message->setWordWrap(true);
    pane.message->setFixedWidth(kMessageWidth);
    pane.message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pane.layout->addWidget(pane.message);
    auto* buttons = new QDialogButtonBox(pane.widget);
    if (!cancelTitle.isEmpty()) {
        pane.cancelButton = buttons->addButton(cancelTitle, QDialogButtonBox::RejectRole);
    }
    pane.proceedButton = buttons->addButton(proceedTitle, QDialogButtonBox::AcceptRole);
    // Only marked here, since the dialog's default button has to change with the pane; setPane()
    // reads the mark.
    SetPaneDefault(pane.proceedButton);
    pane.layout->addWidget(buttons);
    // Stays out of sight until setPane() chooses it.
    pane.widget->hide();
    return pane;
}

void SetPaneDefault(QPushButton* button) {
    // The button's parent is the row of buttons of one pane, so the marks in other panes are
    // untouched.
    for (QPushButton* sibling : button->parentWidget()->findChildren<QPushButton*>()) {
        sibling->setProperty(kPaneDefault, false);
    }
    button->setProperty(kPaneDefault, true);
}

QString WithAppName(const QString& message) {
    QString text = message;
    return text.replace(QStringLiteral("***"), QString::fromLatin1(bundle::kName));
}

QProgressBar* MakeBusyBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    return bar;
}

QLabel* MakeReasonField(QWidget* parent) {
    auto* field = new QLabel(parent);
    field->setWordWrap(true);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return field;
}

QLineEdit* MakeCommandField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->hide();
    return field;
}

void ShowCommand(QLineEdit* field, const QString& command) {
    field->setText(command);
    // Setting the text leaves the cursor at its end; moved to the start, it shows the beginning of
    // the command.
    field->setCursorPosition(0);
    field->setVisible(!command.isEmpty());
    // The frame and margins the style puts round the text, and room for the
    // cursor at its end.
    QStyleOptionFrame option;
    // The style needs the field's font, state and palette to work out the frame.
    option.initFrom(field);
    const QMargins margins = field->textMargins();
    const int text = field->fontMetrics().horizontalAdvance(command) + margins.left() + margins.right() +
                     2 * field->fontMetrics().averageCharWidth();
    const QSize framed = field->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                          QSize(text, field->sizeHint().height()), field);
    // Never narrower than the message above it: a short command keeps 380, a longer one widens the
    // field and the window with it.
    field->setMinimumWidth(qMax(kMessageWidth, framed.width()));
}
