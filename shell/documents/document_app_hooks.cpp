/*
 * Narrows the application delegate to the document hooks by a checked cast.
 */
#include "shell/documents/document_app_hooks.h"

KLDocumentAppHooks* DocumentAppHooks() {
    return dynamic_cast<KLDocumentAppHooks*>(ApplicationDelegate());
}
