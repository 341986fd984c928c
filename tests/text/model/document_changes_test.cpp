/*
 * Checks that edits to a document reach the registered change listeners with the right numbers. A
 * recording listener registers itself, the test edits the fixture document, and the recorded calls
 * are compared with what was asked for. Text replacements arrive through one callback and property
 * changes through another. The recorder is created after the document is read, so it hears only
 * the edit under test.
 */
#include "text/model/document_changes.h"

#include "tests/text/support/mini_document.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"

#include <vector>

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

// One text edit as heard; the defaulted comparison lets a test compare whole vectors, so a surplus
// or missing call fails as well.
struct Heard {
    int32_t from;
    int32_t removed;
    int32_t added;
    bool joinedLines;
    bool operator==(const Heard&) const = default;
};

// Registration lasts as long as the object: declared after the document, it is removed before that
// document is destroyed.
class Recorder final : public DocumentChangeListener {
  public:
    Recorder() { AddDocumentChangeListener(this); }
    ~Recorder() override { RemoveDocumentChangeListener(this); }
    void documentChanged(DocRecord*, int32_t from, int32_t removed, int32_t added, bool joined) override {
        edits.push_back({from, removed, added, joined});
    }
    void rangeChanged(const DocRange& range) override { ranges.push_back(range); }
    std::vector<Heard> edits;
    std::vector<DocRange> ranges;
};

}  // namespace

TEST(DocumentChanges, EveryReplacementIsHeardWithWhatItRemovedAndAdded) {
    const struct {
        const char* name;
        int32_t offset;
        int32_t length;
        const char16_t* text;
        bool joinedLines;
    } cases[] = {
        {"an insertion", 3, 0, u"XYZ", false},
        {"a deletion", 0, 4, u"", false},
        {"a replacement", 1, 2, u"abcde", false},
        {"a deletion across a line break", -1, 2, u"", true},
    };
    for (const auto& c : cases) {
        DocPtr doc = ReadMini();
        DocRecord* d = doc.get();
        // The start is taken before the edit, since the edit may move or destroy the word searched
        // for. An offset of -1 also takes the character before "Welcome", so that the deletion
        // crosses a line break.
        const int32_t start = CpOf(d, QStringLiteral("Welcome")) + c.offset;
        Recorder recorder;
        DocRange range{d, start, start + c.length};
        ASSERT_TRUE(ReplaceRangeSimpleWithString(&range, nullptr, QString::fromUtf16(c.text))) << c.name;
        const int32_t added = int32_t(QString::fromUtf16(c.text).size());
        EXPECT_EQ(recorder.edits, (std::vector<Heard>{{start, c.length, added, c.joinedLines}})) << c.name;
    }
}

TEST(DocumentChanges, ARefusedEditTellsNoOneAndARemovedListenerHearsNothing) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    Recorder recorder;
    DocRange outside{d, 2, d->totalLength + 3};
    EXPECT_FALSE(ReplaceRangeSimpleWithString(&outside, nullptr, QStringLiteral("x")));
    EXPECT_TRUE(recorder.edits.empty());
    // The destructor will remove the recorder once more, so removing a listener that is no longer
    // registered has to be tolerated.
    RemoveDocumentChangeListener(&recorder);
    DocRange inside{d, 5, 5};
    ASSERT_TRUE(ReplaceRangeSimpleWithString(&inside, nullptr, QStringLiteral("x")));
    EXPECT_TRUE(recorder.edits.empty());
}

TEST(DocumentChanges, NewPropertiesAreHeardAsAChangedRange) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int32_t start = CpOf(d, QStringLiteral("Welcome"));
    PropsRecord props;
    FetchCharProps(d, start, nullptr, &props);
    props.character.size += 4;
    Recorder recorder;
    DocRange range{d, start, start + 7};
    ASSERT_TRUE(ApplyPropsToRange(&range, &props));
    // More than one range may be reported; only the last has to match the seven characters. No
    // text edit is heard, because the length stays the same.
    ASSERT_FALSE(recorder.ranges.empty());
    EXPECT_EQ(recorder.ranges.back().start, start);
    EXPECT_EQ(recorder.ranges.back().end, start + 7);
    EXPECT_TRUE(recorder.edits.empty());
}
