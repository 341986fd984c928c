#pragma once

#include <QByteArray>

#include <vector>

// The bytes of a register file in pieces, in file order, as the threads of a
// save made them: written one after another, or joined into one.
class RegisterArchive {
  public:
    RegisterArchive() = default;
    explicit RegisterArchive(std::vector<QByteArray> pieces) : pieces_(std::move(pieces)) {}

    // No archive at all (an empty register still has its frame).
    bool isNull() const { return pieces_.empty(); }
    const std::vector<QByteArray>& pieces() const { return pieces_; }
    qsizetype size() const;
    QByteArray joined() const;

  private:
    std::vector<QByteArray> pieces_;
};
