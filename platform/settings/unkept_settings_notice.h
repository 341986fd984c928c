#pragma once

#include <QString>

#include <functional>

// Settings that can't be kept at all, because their folder refuses new files
// (a home on a read-only mount, a file where a folder should be) or the disk
// refuses their text (it is full), go when the program quits: preferences,
// recent documents, the windows to reopen.
// The user is told once a launch, on standard error at once and through the
// notice the user interface fills (this layer shows no alerts).
struct UnkeptSettings {
    QString folder;
    // The system's reason, as strerror gives it.
    QString reason;
};

// What the user is told, in the program's own words.
QString UnkeptSettingsTitle();
QString UnkeptSettingsExplanation(const UnkeptSettings& unkept);

// The first call of a process writes the explanation to standard error and
// hands it to the notice, now or once one is set; later calls do nothing.
void TellUnkeptSettings(const UnkeptSettings& unkept);

using UnkeptSettingsNotice = std::function<void(const UnkeptSettings& unkept)>;
// A notice set after the first call is handed what it said at once. An empty
// one leaves standard error alone to say it.
void SetUnkeptSettingsNotice(UnkeptSettingsNotice notice);
