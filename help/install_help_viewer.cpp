/*
 * Connects the help viewer to the rest of the program by filling in hooks. A font request or link
 * click arrives with a pane or view and is traced through the view's window controller to its help
 * window; a failed cast ends it quietly. Help topics go straight to displayHelp.
 */
#include "help/install_help_viewer.h"

#include "help/help_window_controller.h"
#include "shell/app/subsystem_services.h"
#include "text/model/font_names.h"
#include "text/model/pane_record.h"
#include "text/model/properties.h"
#include "text/view/mouse_selection.h"

namespace {

// The font the help window's user chose, for the engine's default font of
// the help view's pane.
bool HelpViewFont(const PaneRecord* pane, uint16_t* font, int16_t* quarterPoints) {
    const auto* view = pane ? dynamic_cast<const KLLumovexHelpView*>(pane->view) : nullptr;
    const auto* help = view ? dynamic_cast<const KLLumovexHelpWC*>(view->windowController()) : nullptr;
    // Without a chosen font or a positive size, both outputs stay untouched. Otherwise the size
    // goes out in quarter points: 10.5 becomes 42.
    if (!help || !help->hasFont() || help->font().pointSizeF() <= 0) {
        return false;
    }
    *font = uint16_t(IndexOfFont(help->font().family()));
    *quarterPoints = int16_t(help->font().pointSizeF() * 4);
    return true;
}

// A click on a cross-reference in the help text.
void FollowBookmark(LXDraftView* view, int32_t cp) {
    auto* helpView = dynamic_cast<KLLumovexHelpView*>(view);
    if (auto* help = helpView ? dynamic_cast<KLLumovexHelpWC*>(helpView->windowController()) : nullptr) {
        help->followLink(cp);
    }
}

}  // namespace

void InstallHelpViewer(const DialogHelpSetter& setDialogHelpHandler) {
    KLLumovexHelpWC::initialize();
    g_helpViewFont = HelpViewFont;
    g_clickFollowHooks.followBookmark = FollowBookmark;
    SubsystemServices().displayHelp = [](int64_t topic) { KLLumovexHelpWC::displayHelp(topic); };
    // Calling an empty std::function would throw, so an empty setter is skipped.
    if (setDialogHelpHandler) {
        setDialogHelpHandler([](int32_t topic) { KLLumovexHelpWC::displayHelp(topic); });
    }
}
