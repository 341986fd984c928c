#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The topic outline of a help document: one item per chapter, in chapter
// order. A chapter name without a leading tab is a level-0 topic, one tab
// makes a level-1 topic below the last level-0 one, two tabs a level-2
// topic below the last level-1 one. A topic with no parent of the level it
// needs has an item but no row in the outline.
struct HelpTopic {
    QString name;  // without its leading tabs
    int level = 0;
    int64_t chapter = 0;
    HelpTopic* parent = nullptr;  // null for a top-level topic or one outside the outline
    bool shown = false;           // it has a row in the outline
    std::vector<HelpTopic*> children;
};

class HelpTopicModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit HelpTopicModel(QObject* parent = nullptr);
    ~HelpTopicModel() override;

    // Rebuilds the outline from the chapter names.
    void setChapterNames(const QStringList& names);

    int64_t chapterCount() const { return int64_t(chapters_.size()); }
    // The item of a chapter; null past the chapters.
    const HelpTopic* topic(int64_t chapter) const;
    const std::vector<HelpTopic*>& topLevelTopics() const { return topLevel_; }
    // The row of a chapter; invalid when it has none.
    QModelIndex indexOfChapter(int64_t chapter) const;
    // The chapter of a row; -1 for an invalid index.
    int64_t chapterOfIndex(const QModelIndex& index) const;
    bool isExpandable(const HelpTopic* topic) const {
        return topic && topic->level < 2 && !topic->children.empty();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    const std::vector<HelpTopic*>& siblingsOf(const HelpTopic* topic) const;

    std::vector<std::unique_ptr<HelpTopic>> chapters_;
    std::vector<HelpTopic*> topLevel_;
};
