#pragma once

#include <QDialog>
#include <QString>
#include <QTextDocumentFragment>

class QLabel;
class QTextBrowser;

// The about box: the application's name, version, copyright and one-line
// description, with links to the maker's web site and licence page. One at a
// time; it goes away when it closes.
class KLAboutController : public QDialog {
    Q_OBJECT
  public:
    // Shows the about box with the description, or brings the open one
    // forward (its description stays).
    static void introduceVarnikApp(const QString& description);
    // The open about box, or null.
    static KLAboutController* aboutWindow();

    QLabel* iconView() const { return iconView_; }
    QTextBrowser* linkView() const { return linkView_; }
    QTextBrowser* licenseLinkView() const { return licenseLinkView_; }
    const QTextDocumentFragment& link() const { return link_; }
    const QTextDocumentFragment& licenseLink() const { return licenseLink_; }
    const QString& appName() const { return appName_; }
    const QString& version() const { return version_; }
    const QString& copyright() const { return copyright_; }
    const QString& description() const { return description_; }
    void setDescription(const QString& description);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    KLAboutController();
    void buildWindow();
    void windowWillClose();

    QLabel* iconView_ = nullptr;
    QTextBrowser* linkView_ = nullptr;
    QTextBrowser* licenseLinkView_ = nullptr;
    QLabel* descriptionField_ = nullptr;
    QTextDocumentFragment link_;
    QTextDocumentFragment licenseLink_;
    QString appName_;
    QString version_;
    QString copyright_;
    QString description_;
};
