#pragma once

#include <QString>

#include <memory>

class QPrinter;
class ReplacementFile;

// The file a print writes (a PDF): written beside its name, without a name
// where the file system allows, and moved there only once whole, so that a
// job stopped, failed or killed midway leaves no part of a file under the
// name and the file that was there before stays as it was.
class PrintOutputFile {
  public:
    // When the printer writes a file, points its output at the new file.
    // Where no file can be made beside it, the printer writes under the name
    // itself, as it would without this.
    explicit PrintOutputFile(QPrinter& printer);
    // The printer's output is its chosen name again; a file not moved into
    // place goes.
    ~PrintOutputFile();
    PrintOutputFile(const PrintOutputFile&) = delete;
    PrintOutputFile& operator=(const PrintOutputFile&) = delete;

    // After the printer's painter has ended: the written file takes the
    // name, with the permissions of the file it replaces (a new one those a
    // new file gets). NO, logged, when it can't.
    bool moveIntoPlace();

  private:
    QPrinter& printer_;
    QString chosenName_;
    // Where the file goes: the file a link at the chosen name points to.
    QString destination_;
    std::unique_ptr<ReplacementFile> file_;
};
