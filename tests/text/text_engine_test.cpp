/*
 * Runs the launch step that InstallTextEngine hangs on SubsystemServices and checks the globals it
 * leaves behind: the preference and clipboard documents, the key decoder and the font names. It
 * then makes a second clipboard document, which takes the place of the first in the same global.
 */
#include "text/text_engine.h"
#include "foundation/xml/xml_decoder.h"
#include "shell/app/subsystem_services.h"
#include "text/export/clipboard_document.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/package_reader.h"

#include <gtest/gtest.h>

TEST(TextEngine, TheLaunchStepMakesTheDocumentsAndTheVocabulary) {
    InstallTextEngine();
    ASSERT_TRUE(SubsystemServices().setUpTextEngine);
    ASSERT_TRUE(SubsystemServices().setUpTextEngine());
    ASSERT_NE(g_prefDoc, nullptr);
    EXPECT_EQ(g_prefDoc->kind, kPrefDoc);
    EXPECT_EQ(g_prefDoc->paneCount, 1u);
    ASSERT_NE(g_clipboardDoc, nullptr);
    EXPECT_EQ(g_clipboardDoc->kind, kClipboardDoc);
    EXPECT_EQ(g_clipboardDoc->clipKind, 0);
    EXPECT_EQ(g_clipboardDoc->paneCount, 1u);
    ASSERT_TRUE(g_documentKeyDecoder);
    EXPECT_EQ(g_documentKeyDecoder->key(QStringLiteral("structure")), 1069u);
    EXPECT_EQ(g_documentKeyDecoder->key(QStringLiteral("ypos")), 1224u);
    EXPECT_EQ(KLXmlDecoder::classKeyDecoder(), g_documentKeyDecoder);
    EXPECT_NE(g_fontNames, nullptr);

    // A new clipboard document replaces the old one.
    DocRange clip;
    ASSERT_TRUE(NewGlobalClipDocument(nullptr, &clip));
    EXPECT_EQ(clip.doc, g_clipboardDoc);
    EXPECT_EQ(clip.start, 14);
    EXPECT_EQ(clip.end, 15);
    // The decoder is class-wide state, so it is cleared here to keep it from reaching other tests
    // in the process.
    KLXmlDecoder::setClassKeyDecoder(nullptr);
}
