#pragma once

#include "platform/base/notification_center.h"
#include "platform/settings/user_defaults.h"
#include "register/model/register_settings.h"
#include "register/model/register_types.h"
#include "register/prefs/preferences.h"
#include "shell/documents/window_tab_manager.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace pref_testing {

inline const QString kDomain = QStringLiteral("com.harrowmint.pennyroll.preftest");

// Starts each test from an empty defaults file and the process-wide
// settings of a first launch, and counts the notifications the
// preferences post.
class PrefTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile::remove(KLUserDefaults(kDomain).filePath());
        SetCustomTypeNames({});
        registerSettings() = RegisterSettings{};
        KLWindowTabManager::sharedInstance().setTabOverride(0);
        defaults_ = std::make_unique<KLUserDefaults>(kDomain);
        auto& center = KLNotificationCenter::defaultCenter();
        center.addObserver(this, QStringLiteral("hmpennyroll.case"), nullptr,
                           [this](const KLNotification& note) {
                               ++casePosts_;
                               caseObject_ = note.object;
                           });
        center.addObserver(this, QString::fromLatin1(kRedrawRegisterWindows), nullptr,
                           [this](const KLNotification&) { ++redrawPosts_; });
    }

    // The settings a test loaded go with it, so that none reaches a later test.
    void TearDown() override {
        KLNotificationCenter::defaultCenter().removeObserver(this);
        SetCustomTypeNames({});
        registerSettings() = RegisterSettings{};
    }

    // The defaults as the file holds them now, read by a new reader.
    std::unique_ptr<KLUserDefaults> reread() {
        defaults_->sync();
        return std::make_unique<KLUserDefaults>(kDomain);
    }

    // The preferences of a later launch: they read only what was written.
    std::unique_ptr<PRPreferences> relaunch() {
        SetCustomTypeNames({});
        registerSettings() = RegisterSettings{};
        KLWindowTabManager::sharedInstance().setTabOverride(0);
        nextDefaults_ = reread();
        return std::make_unique<PRPreferences>(*nextDefaults_);
    }

    std::unique_ptr<KLUserDefaults> defaults_;
    std::unique_ptr<KLUserDefaults> nextDefaults_;
    int casePosts_ = 0;
    const void* caseObject_ = reinterpret_cast<const void*>(1);
    int redrawPosts_ = 0;
};

}  // namespace pref_testing
