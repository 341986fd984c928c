#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// A version of the application: major, minor and patch, ordered as a tuple,
// so that a patch of any size never reaches into the minor number.
struct AppVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;

    auto operator<=>(const AppVersion&) const = default;
};

// The running version from its text: up to three parts split at ".". The
// first two must be decimal numbers ("01.002.0003" is 1.2.3); the third counts
// only when it starts with a digit ("3.1.b2" is 3.1.0); missing parts are 0.
// Nothing for "", "dev", a fourth part or a part too large to hold.
std::optional<AppVersion> ParseRunningVersion(const QString& text);

// "3.2.1", or "3.2" when the patch is 0.
QString VersionText(const AppVersion& version);
