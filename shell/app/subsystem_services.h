#pragma once

#include <cstdint>
#include <functional>

// What launching and the menus ask of the subsystems that join the
// application later: the text engine, the help viewer and the update and
// news checks. Each subsystem fills its entries when it is linked in; an
// empty entry does nothing (its menu items stay disabled).
struct KLSubsystemServices {
    // Launch step: the main thread's text-engine registry, the preference and
    // clipboard documents and, when both exist, the document vocabulary
    // (TextEngineVocabulary) and the font-name table. NO when the documents
    // could not be made; launching goes on without them.
    std::function<bool()> setUpTextEngine;

    // Shows the help document at a topic; kNotFound for its default topic.
    std::function<void(int64_t topic)> displayHelp;

    // Launch step, last: the automatic checks, each doing something only when
    // the user turned it on.
    std::function<void()> startUpdateAutoCheck;
    std::function<void()> startNewsAutoCheck;

    // The windows of the update and news checkers (modal; return when closed).
    std::function<void()> displayUpdateDialog;
    std::function<void()> displayNewsDialog;
};

KLSubsystemServices& SubsystemServices();
