#pragma once

#include <QItemSelectionModel>

// The register table's selection. Qt tells a new selection by comparing it
// with the old one range by range, each with each: a selection of many runs
// (rows found, undone or sorted apart) replaced by one that overlaps them, as
// Select All or a shift-click does, costs runs x runs. Replacing many ranges,
// this one tells the old selection as deselected and the new as selected,
// once, without comparing them.
class PRTableSelectionModel : public QItemSelectionModel {
    Q_OBJECT
  public:
    using QItemSelectionModel::QItemSelectionModel;
    using QItemSelectionModel::select;

    void select(const QItemSelection& selection, SelectionFlags command) override;

    // Up to this many ranges Qt's comparison is cheap, and it repaints less.
    static constexpr qsizetype kComparedRanges = 8;
};
