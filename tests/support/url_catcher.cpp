/*
 * Routes one scheme's addresses to open(), found by the slot's name, while the object lives.
 */
#include "tests/support/url_catcher.h"

#include <QDesktopServices>

namespace testing_support {

UrlCatcher::UrlCatcher(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "open");
}

UrlCatcher::~UrlCatcher() {
    QDesktopServices::unsetUrlHandler(scheme_);
}

}  // namespace testing_support
