#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The pasteboard of a drag inside the application: values kept in memory in
// the order stored, and written to the drag's data when the drag begins.
// A later value of a type hides an earlier one without removing it.
class KLDragPasteboard {
  public:
    // A new, empty pasteboard with a name of its own.
    static std::unique_ptr<KLDragPasteboard> dragPasteboard();

    QString name() const { return name_; }
    // The types the drag announces; the stored values are not touched.
    void declareTypes(const QStringList& types, const void* owner);
    QStringList declaredTypes() const { return declaredTypes_; }

    void setValue(const QVariant& value, const QString& type);
    // The last value stored for the type; invalid when none.
    QVariant valueForType(const QString& type) const;
    bool setData(const QByteArray& data, const QString& type);
    bool setPropertyList(const QVariant& propertyList, const QString& type);
    bool setString(const QString& string, const QString& type);
    // The value when it is of that kind, else nullopt.
    std::optional<QByteArray> dataForType(const QString& type) const;
    std::optional<QString> stringForType(const QString& type) const;
    QVariant propertyListForType(const QString& type) const { return valueForType(type); }

    // The number of values stored.
    int64_t changeCount() const { return changeCount_; }

    // As a writer of the drag's data: every stored type in order, repeats
    // included, and the value that stands for each.
    QStringList writableTypes() const;
    QVariant pasteboardPropertyList(const QString& type) const { return valueForType(type); }
    uint64_t writingOptions(const QString& type) const { return 0; }

  private:
    explicit KLDragPasteboard(QString name) : name_(std::move(name)) {}

    struct Entry {
        QVariant data;
        QString type;
    };

    QString name_;
    QStringList declaredTypes_;
    std::vector<Entry> types_;
    int64_t changeCount_ = 0;
};
