#pragma once

#include <QStringList>

#include <cstdint>

class KLCompletionFieldEditor;

// A run of UTF-16 positions in the editor's text.
struct KLTextRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const KLTextRange&) const = default;
};

// The control being edited: proposes completions of the text in a range.
class KLCompletionDelegate {
  public:
    virtual ~KLCompletionDelegate() = default;
    // The proposals for partialWordRange, best first; *indexOfSelectedItem
    // (0 on entry) may name the one to take. words are proposals of the
    // editor's own, none so far.
    virtual QStringList completions(KLCompletionFieldEditor& editor, const QStringList& words,
                                    KLTextRange partialWordRange, int64_t* indexOfSelectedItem) = 0;
};
