#pragma once

#include <QString>
#include <QStringList>

class QMenu;

// The recent documents of the Open Recent menu, most recent first, kept in
// the user defaults under "kl.recentDocuments".
class KLRecentDocuments {
  public:
    static constexpr qsizetype kMaximumCount = 10;

    static KLRecentDocuments& sharedInstance();

    QStringList paths() const;
    // Puts the file first (once); the oldest beyond the maximum drop out.
    void noteNewRecentDocument(const QString& path);
    void clear();

    // Refills the Open Recent menu: one item per file that still exists (a
    // click opens it), a separator, and "Clear Menu", which sends
    // framework_command::kClearRecentDocuments.
    void fillMenu(QMenu* menu, class QMainWindow* window) const;

  private:
    KLRecentDocuments() = default;
    void store(const QStringList& paths);
};

inline constexpr const char kRecentDocumentsKey[] = "kl.recentDocuments";
