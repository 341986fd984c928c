/*
 * Turns a flat list of chapter names into a tree of at most three levels and serves it to Qt's
 * item views. setChapterNames builds the items inside a model reset; afterwards the tree is only
 * read. chapters_ owns the items and gives the lookup by chapter number, while topLevel_, the
 * children lists, the parent links and the internal pointers of the indexes borrow them, so a
 * rebuild makes older indexes unusable.
 */
#include "help/help_topics.h"

#include <algorithm>

HelpTopicModel::HelpTopicModel(QObject* parent) : QAbstractItemModel(parent) {}

HelpTopicModel::~HelpTopicModel() = default;

void HelpTopicModel::setChapterNames(const QStringList& names) {
    beginResetModel();
    chapters_.clear();
    topLevel_.clear();
    HelpTopic* level0 = nullptr;
    HelpTopic* level1 = nullptr;
    for (const QString& name : names) {
        auto topic = std::make_unique<HelpTopic>();
        topic->chapter = int64_t(chapters_.size());
        // Three or more tabs still make level 2, and the name keeps the tabs past the second.
        topic->level = name.startsWith(QLatin1String("\t\t")) ? 2
                       : name.startsWith(QLatin1Char('\t'))   ? 1
                                                              : 0;
        topic->name = name.mid(topic->level);
        HelpTopic* item = topic.get();
        if (item->level == 0) {
            item->shown = true;
            topLevel_.push_back(item);
            level0 = item;
            // Forgetting the old level-1 topic keeps later level-2 names out of the wrong branch:
            // in A, tab B, D, two tabs E, item E gets no parent and no row instead of landing
            // under B.
            level1 = nullptr;
        } else if (item->level == 1) {
            if (level0) {
                item->parent = level0;
                item->shown = level0->shown;
                level0->children.push_back(item);
            }
            // Remembered even when it has no row itself: a level-2 topic below it then inherits
            // shown as false.
            level1 = item;
        } else if (level1) {
            item->parent = level1;
            item->shown = level1->shown;
            level1->children.push_back(item);
        }
        chapters_.push_back(std::move(topic));
    }
    endResetModel();
}

const HelpTopic* HelpTopicModel::topic(int64_t chapter) const {
    return chapter >= 0 && chapter < chapterCount() ? chapters_[size_t(chapter)].get() : nullptr;
}

const std::vector<HelpTopic*>& HelpTopicModel::siblingsOf(const HelpTopic* topic) const {
    return topic->parent ? topic->parent->children : topLevel_;
}

QModelIndex HelpTopicModel::indexOfChapter(int64_t chapter) const {
    const HelpTopic* item = topic(chapter);
    if (!item || !item->shown) {
        return {};
    }
    // A shown item is in its siblings' list, so the search finds it and its place there is the
    // row.
    const std::vector<HelpTopic*>& siblings = siblingsOf(item);
    const auto found = std::find(siblings.begin(), siblings.end(), item);
    return createIndex(int(found - siblings.begin()), 0, const_cast<HelpTopic*>(item));
}

int64_t HelpTopicModel::chapterOfIndex(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const HelpTopic*>(index.internalPointer())->chapter : -1;
}

QModelIndex HelpTopicModel::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<HelpTopic*>& list =
        parent.isValid() ? static_cast<HelpTopic*>(parent.internalPointer())->children : topLevel_;
    if (column != 0 || row < 0 || row >= int(list.size())) {
        return {};
    }
    return createIndex(row, 0, list[size_t(row)]);
}

QModelIndex HelpTopicModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    const HelpTopic* item = static_cast<const HelpTopic*>(child.internalPointer());
    // The parent's row has to be counted among its own siblings, hence the lookup; a shown child
    // has a shown parent.
    return item->parent ? indexOfChapter(item->parent->chapter) : QModelIndex();
}

int HelpTopicModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return int(topLevel_.size());
    }
    return parent.column() == 0 ? int(static_cast<HelpTopic*>(parent.internalPointer())->children.size()) : 0;
}

int HelpTopicModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant HelpTopicModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return static_cast<const HelpTopic*>(index.internalPointer())->name;
}

Qt::ItemFlags HelpTopicModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
