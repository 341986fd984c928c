/*
 * Builds and shows the application's about box and keeps track of the one that is open. A request
 * either creates the dialog, gives it its description and centres it, or reuses the tracked one;
 * both paths end by showing it and giving it the focus. The constructor gathers the texts and
 * links first and then lays them out, since the layout reads those fields. Closing clears the
 * shared pointer, so the next request starts with a new dialog.
 */
#include "shell/app/about_controller.h"

#include "foundation/environment/kernel.h"
#include "platform/base/bundle_info.h"
#include "shell/app/document_application.h"
#include "shell/app/support_settings.h"
#include "shell/controls/link_text.h"
#include "shell/windows/window_fitting.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

constexpr char kCopyright[] = "Copyright © 2024 Harrowmint. All rights reserved.";
constexpr int kIconSize = 64;

// The pointer is allocated once and not freed, so no destructor runs on it at program exit. As a
// QPointer it also turns null if the dialog is destroyed without being closed.
QPointer<KLAboutController>& AboutWindow() {
    static QPointer<KLAboutController>* window = new QPointer<KLAboutController>;
    return *window;
}

QLabel* CentredLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QTextBrowser* LinkView(const QTextDocumentFragment& link, QWidget* parent) {
    auto* view = new QTextBrowser(parent);
    ShowLinkText(view, link);
    return view;
}

}  // namespace

void KLAboutController::introduceVarnikApp(const QString& description) {
    KLAboutController* window = AboutWindow();
    if (!window) {
        window = new KLAboutController;
        AboutWindow() = window;
        window->setDescription(description);
        if (QScreen* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            // Half the window's size is taken from the centre of the free screen area. On a 1920
            // by 1040 area at the origin the centre is (959, 519), so a 320 by 400 window goes to
            // (799, 319).
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    ShowPanelOnScreen(window);
    window->setFocus();
}

KLAboutController* KLAboutController::aboutWindow() {
    return AboutWindow();
}

KLAboutController::KLAboutController() {
    // The dialog is created without a parent, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About %1").arg(QString::fromLatin1(bundle::kName)));
    const QString site = WebSiteAddress();
    link_ = LinkText(site, WebSiteHostName(), Qt::AlignHCenter, false);
    licenseLink_ =
        LinkText(site + QStringLiteral("/license/"), QStringLiteral("License"), Qt::AlignHCenter, false);
    appName_ = QString::fromLatin1(bundle::kName);
    copyright_ = QString::fromUtf8(kCopyright);
    // The version string set at run time wins; the one from the bundle is used when that is empty.
    // With version 2.1 and build 300 the text reads "2.1 (300)".
    const QString versionText =
        g_appVersionString.isEmpty() ? QString::fromLatin1(bundle::kVersion) : g_appVersionString;
    version_ = QStringLiteral("%1 (%2)").arg(versionText, QString::fromLatin1(bundle::kBuild));
    buildWindow();
}

void KLAboutController::buildWindow() {
    auto* layout = new QVBoxLayout(this);
    iconView_ = new QLabel(this);
    // The pixmap is requested for the window's pixel ratio, so the icon stays sharp on dense
    // screens at the same logical size.
    iconView_->setPixmap(ApplicationIcon().pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    iconView_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(iconView_);
    QLabel* name = CentredLabel(appName_, this);
    QFont big = name->font();
    big.setBold(true);
    // The name is enlarged relative to the label's own font: 10 points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(CentredLabel(version_, this));
    // The description is still empty while the constructor runs; setDescription() fills this label
    // afterwards.
    descriptionField_ = CentredLabel(description_, this);
    layout->addWidget(descriptionField_);
    layout->addWidget(CentredLabel(copyright_, this));
    linkView_ = LinkView(link_, this);
    licenseLinkView_ = LinkView(licenseLink_, this);
    layout->addWidget(linkView_, 0, Qt::AlignHCenter);
    layout->addWidget(licenseLinkView_, 0, Qt::AlignHCenter);
    // Each link view is fitted around its link; the layout keeps that size.
    for (auto [view, link] : {std::pair{linkView_, &link_}, std::pair{licenseLinkView_, &licenseLink_}}) {
        AdjustScrollViewForLink(view, *link, true);
        view->setFixedSize(view->geometry().size());
    }
    setMinimumWidth(320);
    adjustSize();
}

void KLAboutController::setDescription(const QString& description) {
    description_ = description;
    // The label is null until buildWindow() has made it. Before that the text is only stored, and
    // the label picks it up when it is created.
    if (descriptionField_) {
        descriptionField_->setText(description);
    }
}

void KLAboutController::closeEvent(QCloseEvent* event) {
    // Deletion on close happens later, from the event loop. Clearing the shared pointer now keeps
    // a request in between from reusing a dialog that is about to go.
    windowWillClose();
    QDialog::closeEvent(event);
}

void KLAboutController::windowWillClose() {
    // Only the tracked dialog may clear the pointer; another instance would otherwise make the
    // open one untraceable.
    if (AboutWindow() == this) {
        AboutWindow() = nullptr;
    }
}
