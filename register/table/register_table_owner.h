#pragma once

#include "register/model/register_document.h"

#include <QString>

#include <cstdint>
#include <optional>

// The keys that can end the editing of a cell, as the commit reads them.
enum class CellEndKey { None, Return, KeypadEnter, Tab, Backtab };

// What the register table, its model and its cell delegate ask of the window
// that owns them: the rows to show, committing typed cells and the few
// commands the table's own keys start. The window controller implements it,
// so the table's parts never need the whole controller.
class PRTableOwner {
  public:
    virtual ~PRTableOwner() = default;

    virtual PRDocument* document() const = 0;
    // The number of displayed transactions (the table shows one row more).
    virtual int64_t displayedCount() const = 0;
    virtual PRTransactionRef selectedTransactionForRow(int64_t row) const = 0;

    // Commits a typed cell; the key that ended the edit is the one recorded
    // by the cell editor (none when the edit ended otherwise).
    virtual void setObjectValue(const QString& value, RegisterColumn column, int64_t row) = 0;
    virtual void setCellEndKey(CellEndKey key) = 0;
    // Whether the last commit refused its text, telling the user why, and
    // changed nothing.
    virtual bool lastCommitRefused() const = 0;
    // The window is closing: a cell still being typed goes with it, neither
    // committed nor told.
    virtual bool isClosing() const = 0;
    virtual bool shouldSelectRow(int64_t row) const = 0;
    virtual bool shouldEditTableColumn(RegisterColumn column, int64_t row) const = 0;
    // A cell that would take typing but for the locked document: the refusal
    // is told (a beep; the status line says why). YES when it was refused so.
    virtual bool refuseLockedEdit(RegisterColumn column, int64_t row) = 0;
    virtual void checkboxChanged(int64_t row, RegisterColumn column) = 0;

    virtual int64_t nextTypeSelectMatch(int64_t start, int64_t end, const QString& string) const = 0;
    virtual std::optional<QString> descriptionCompletion(const QString& text) const = 0;
    // Return on the table: edits the selected row, or starts a new one.
    virtual void editSelectedRow() = 0;
    // Performs the action when it is enabled now; NO otherwise.
    virtual bool sendActionIfEnabled(const QString& action) = 0;
};
