#pragma once

#include "register/file/register_save_info.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

class PRAccount;

// The rows of a register's two accounts, checking's first, cut into
// consecutive parts of about equal length, one per thread of a save. Each
// part makes its own description and memo tables and its own pieces of the
// rows' text; put together in order, they are what one pass over all the
// rows makes.
class RegisterRowParts {
  public:
    // withTables: rows refer to the description and memo tables (a file),
    // rather than carrying their texts (a snapshot).
    RegisterRowParts(const std::array<const PRAccount*, 2>& accounts, int parts, bool withTables,
                     bool reconciling);

    // The tables of all the rows, into whole, made part by part on the
    // threads; also counts the rows each account saves.
    void enterStrings(RegisterSaveInfo& whole);
    // Whether the account saves any row (known after enterStrings).
    bool savesRows(int account) const;
    // The text of the account's rows, part by part in order, made on the
    // threads, indented for an encoder at the level.
    std::array<std::vector<QByteArray>, 2> encodeRows(const std::array<uint64_t, 2>& levels);

  private:
    struct Span {
        int account;
        qsizetype begin;
        qsizetype end;
    };
    struct Part {
        std::vector<Span> spans;
        RegisterSaveInfo saveInfo;
        std::array<int64_t, 2> savedRows = {0, 0};
        std::array<QByteArray, 2> text;
    };

    void enterPartStrings(Part& part) const;
    void encodePart(Part& part, const std::array<uint64_t, 2>& levels) const;

    std::array<const PRAccount*, 2> accounts_;
    std::vector<Part> parts_;
    bool withTables_;
};
