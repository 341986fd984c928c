/*
 * Pairs the one report a process makes of unkept settings with the notice that shows it, whichever
 * arrives first. Each side stores its half under one mutex and asks TakeDelivery for the notice;
 * the side that completes the pair calls it after unlocking.
 */
#include "platform/settings/unkept_settings_notice.h"

#include "platform/base/bundle_info.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

namespace {

struct NoticeState {
    std::mutex mutex;
    std::optional<UnkeptSettings> told;
    // Handed the told settings once.
    bool delivered = false;
    UnkeptSettingsNotice notice;
};

NoticeState& State() {
    // Never freed, so calls during static destruction still find it.
    static NoticeState* state = new NoticeState;
    return *state;
}

// Takes the notice to call, when the told settings are yet to reach one.
UnkeptSettingsNotice TakeDelivery(NoticeState& state) {
    // The caller holds the mutex, so two threads can't both pass this check before the flag is
    // set.
    if (!state.told || state.delivered || !state.notice) {
        return {};
    }
    state.delivered = true;
    return state.notice;
}

}  // namespace

QString UnkeptSettingsTitle() {
    return QStringLiteral("Your settings can't be kept.");
}

QString UnkeptSettingsExplanation(const UnkeptSettings& unkept) {
    // One arg() call fills every place in a single pass: a folder named "%2" stays as it is.
    return QStringLiteral(
               "I can't write in the folder \"%1\": %2. Until I can, your preferences, recent "
               "documents and the windows to reopen are forgotten when %3 quits.")
        .arg(unkept.folder, unkept.reason, QLatin1String(bundle::kName));
}

void TellUnkeptSettings(const UnkeptSettings& unkept) {
    NoticeState& state = State();
    UnkeptSettingsNotice notice;
    {
        std::lock_guard lock(state.mutex);
        if (state.told) {
            return;
        }
        state.told = unkept;
        notice = TakeDelivery(state);
    }
    const QString line = QStringLiteral("%1: %2 %3\n")
                             .arg(QLatin1String(bundle::kProductKey), UnkeptSettingsTitle(),
                                  UnkeptSettingsExplanation(unkept));
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (notice) {
        notice(unkept);
    }
}

void SetUnkeptSettingsNotice(UnkeptSettingsNotice notice) {
    NoticeState& state = State();
    UnkeptSettingsNotice delivery;
    UnkeptSettings told;
    {
        std::lock_guard lock(state.mutex);
        // A notice set after delivery gets nothing, as `delivered` stays true.
        state.notice = std::move(notice);
        delivery = TakeDelivery(state);
        if (delivery) {
            told = *state.told;
        }
    }
    // Outside the lock, as a notice calling back into these functions would deadlock.
    if (delivery) {
        delivery(told);
    }
}
