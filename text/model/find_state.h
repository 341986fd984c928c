#pragma once

#include "text/model/property_records.h"

#include <QString>

#include <cstdint>
#include <optional>

// The engine's one find state, kept for the process (main thread only): what
// the next find looks for, its text and its options. The help window's
// search field fills it; LXDocument::performFind runs it.

// What a find looks for.
enum FindType : uint32_t {
    kFindNothing = 0,
    kFindBookmarkReferences = 1,
    kFindBrokenLinks = 2,
    kFindCharProps = 3,
    kFindCheckboxes = 4,
    kFindLinks = 5,
    kFindDividers = 6,
    kFindParaProps = 7,
    kFindPictures = 8,
    kFindCharStyle = 9,
    kFindText = 10,
};

// Find option bits; kFindFromStart is added by a scan that starts at the top.
enum FindOption : uint32_t {
    kFindWholeWord = 1,
    kFindIgnoreCase = 2,
    kFindWrap = 4,
    kFindFromStart = 8,
};

// The longest find text, in UTF-16 units.
inline constexpr int kMaxFindLength = 255;

// The knot codes a find string may be made of: a picture, a checkbox, a
// divider, a link.
inline constexpr char16_t kFindPictureCode = 0x0001;
inline constexpr char16_t kFindCheckboxCode = 0x0002;
inline constexpr char16_t kFindDividerCode = 0x0003;
inline constexpr char16_t kFindLinkCode = 0x0004;

class FindState {
  public:
    static FindState& shared();

    uint32_t findType = kFindNothing;
    // Picture finds: 0 only pictures whose value is 0, else every picture.
    uint32_t knotIndex = 0;
    uint32_t findOptions = 0;
    // The head and character or paragraph record that property finds match.
    PropsRecord findProps{};
    // Replacing is not offered: stays nullopt.
    std::optional<QString> replaceString;

    const std::optional<QString>& findString() const { return findString_; }
    // Keeps at most kMaxFindLength units, never half of a surrogate pair.
    void setFindString(std::optional<QString> text);

    // Forgets a find that points into knots of a document whose bookmarks or
    // whole content go: bookmark references, and pictures unless every
    // picture is asked for.
    void forgetKnotFind();

  private:
    std::optional<QString> findString_;
};

// Rewrites the caret codes a user may type into a find or replace string:
// "^p" paragraph break, "^t" tab, "^l" line break, "^m" and "^n" page
// breaks, "^-" soft hyphen, "^^" a caret; in a find string that is nothing
// else, "^g", "^c", "^d" and "^>" become the knot codes (elsewhere they are
// removed). Strings shorter than two units are left alone.
void TranslateCodes(QString& text, bool isFind);
