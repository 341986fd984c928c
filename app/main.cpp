#include "platform/bundle_info.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(bundle::kName));
    QApplication::setOrganizationName(QString::fromLatin1(bundle::kOrganization));
    QApplication::setApplicationVersion(QString::fromLatin1(bundle::kVersion));

    QMainWindow window;
    window.setWindowTitle(QApplication::applicationName());
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
