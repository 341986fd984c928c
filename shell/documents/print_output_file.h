#pragma once

#include <QString>

#include <memory>

class QPrinter;
class ReplacementFile;

// The file a print writes (a PDF), through the one way the program replaces
// a file (ReplacementFile): written without a name where the file system
// allows, and put under its name only once whole, so that a job stopped,
// failed or killed midway leaves no part of a file under the name and the
// file that was there before stays as it was. The file replaced keeps its
// owner, group and mode; a link at the name keeps pointing at the print; a
// named pipe or a device there takes the whole print and stays.
class PrintOutputFile {
  public:
    // When the printer writes a file, points its output at the new file.
    // Where none can be made (the name can't be replaced, its folder refuses
    // new files, nothing reads from the pipe at it) the print is refused:
    // the user is told why, and ready() says NO.
    explicit PrintOutputFile(QPrinter& printer);
    // The printer's output is its chosen name again; a file not put in place
    // goes.
    ~PrintOutputFile();
    PrintOutputFile(const PrintOutputFile&) = delete;
    PrintOutputFile& operator=(const PrintOutputFile&) = delete;

    // NO when the print has no file to go to.
    bool ready() const { return !refused_; }
    // After the printer's painter has ended: the written file takes the
    // name. NO, told to the user, when it can't.
    bool moveIntoPlace();
    // The printer stopped writing the file midway (the disk is full, say):
    // the user is told why, as the file system says it; the file goes.
    void tellUnwritten();
    // The job was stopped (Cancel, Escape or a quit from outside) after
    // `done` of its `sheets`: the log says so and that the file, if any, was
    // left as it was.
    void logStopped(int done, int sheets) const;

  private:
    void refuse(const QString& reason);

    QPrinter& printer_;
    QString chosenName_;
    std::unique_ptr<ReplacementFile> file_;
    bool refused_ = false;
};
