/*
 * Puts the engine's setup into a launch hook. The setup makes the global documents first and stops
 * there on failure, then fills the decoder's key table and the font-name list.
 */
#include "text/text_engine.h"

#include "foundation/xml/xml_decoder.h"
#include "shell/app/subsystem_services.h"
#include "shell/app/text_engine_vocabulary.h"
#include "text/export/clipboard_document.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/package_reader.h"
#include "text/model/panes.h"

void InstallTextEngine() {
    SubsystemServices().setUpTextEngine = SetUpTextEngine;
}

// A repeated run keeps the preference document and the font list already made, but puts a fresh
// key table in place.
bool SetUpTextEngine() {
    // The live-range registry is per thread and exists from the start.
    if (!g_prefDoc) {
        g_prefDoc = NewLumovexDoc(kPrefDoc);
    }
    if (!g_prefDoc || !NewGlobalClipDocument(nullptr, nullptr)) {
        return false;
    }
    if (g_prefDoc->paneCount == 0) {
        SetupPane(g_prefDoc, nullptr);
    }
    auto table = std::make_shared<KLXmlKeyTable>();
    g_documentKeyDecoder = table;
    KLXmlDecoder::setClassKeyDecoder(table);
    RegisterTextEngineVocabulary(
        [](const QString& name, int32_t number) { KLXmlDecoder::addDecoderKey(uint32_t(number), name); });
    if (!g_fontNames) {
        g_fontNames = new QStringList;
    }
    return true;
}
