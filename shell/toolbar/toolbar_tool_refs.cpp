/*
 * Counts references in one static table per object type, keyed by address. The release that brings
 * a count to zero removes the entry, and the caller then deletes the object.
 */
#include "shell/toolbar/toolbar_tool_refs.h"

#include "shell/images/kl_image.h"

#include <QHash>
#include <QWidget>

namespace {

template <typename T>
QHash<const T*, int>& Counts() {
    static QHash<const T*, int> counts;
    return counts;
}

template <typename T>
void Retain(T* object) {
    if (object) {
        ++Counts<T>()[object];
    }
}

// True when this was the last reference.
template <typename T>
bool Release(T* object) {
    auto& counts = Counts<T>();
    const auto found = counts.find(object);
    // An object without an entry is left alone, so releasing one that was never retained deletes
    // nothing.
    if (!object || found == counts.end()) {
        return false;
    }
    if (--found.value() > 0) {
        return false;
    }
    counts.erase(found);
    return true;
}

}  // namespace

void RetainToolView(QWidget* view) {
    Retain(view);
}

void ReleaseToolView(QWidget* view) {
    // Deletion waits for the event loop, so the view is hidden at once.
    if (Release(view)) {
        // Later: the view may be the one whose click is being handled.
        view->hide();
        view->deleteLater();
    }
}

void RetainToolImage(KLImage* image) {
    Retain(image);
}

void ReleaseToolImage(KLImage* image) {
    if (Release(image)) {
        delete image;
    }
}

int ToolViewReferenceCount(const QWidget* view) {
    return Counts<QWidget>().value(view, 0);
}
