#ifndef PARVEL_CHECKPOINTER_H
#define PARVEL_CHECKPOINTER_H

#include <sys/types.h>

#include <iosfwd>
#include <string>
#include <vector>

// The checkpoint file of a find/check run: the inputs tried, the candidates
// found and the input width changes, one record per line written straight
// to the file, so that an interrupted run can be replayed and resumed. A
// record is a tag and a body without white space: 'f' and one digit per
// entry of the input vector, 'c' and one per entry of the control vector
// ('1' for a true bit, '0' otherwise), 'r', an input's name, ':' and its new
// width.
//
// Starting names the file and locks it (flock) for as long as the writer
// lives, so that two runs never write one file; it is emptied only when the
// first record is written. A run that resumes from the file it writes keeps
// the old records on disk until it has written as many again: its records go
// to the file's name followed by ".resume", which then takes the file's place
// (the place of the file it links to, when the name is a symbolic link).
//
// A write that fails ends the checkpoint with a warning: the file is cut
// back to its last whole record, so that it still replays, and the new file
// of a resume is removed, leaving the old one as it was.
class Checkpointer {
public:
    Checkpointer() = default;
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    virtual ~Checkpointer();

    // tag and one digit per entry: '1' for an entry that is exactly 1.
    virtual void saveVector(char tag, const std::vector<int>& values);
    // Prints "checkpointing to" and the name. A file that cannot be opened,
    // or that another run holds locked, gets a warning on standard error
    // instead, and the run goes on without checkpoints.
    virtual void startCheckpointing(const std::string& fileName);
    // 'r', the input's name, ':' and its new width.
    virtual void saveResize(const std::string& inputName, int width);

    // The records of fileName, read from in, in file order, for a replay.
    // The file is read whole before anything is written, so that it may be
    // the one this run checkpoints to; the records replayed then go to the
    // new file of a resume. A file that did not open, or fails before its
    // first record, is a warning that the run starts afresh; a read that
    // fails later, one that names the records read. The checkpoint file
    // itself, not read to its end, is left as it is: the run goes on without
    // checkpoints.
    std::vector<std::string> readRecords(std::istream& in, const std::string& fileName);
    // The digits of an 'f' or 'c' record into values, one per entry: +1 for
    // '1', -1 for '0'; digits beyond the last entry are ignored.
    static void readVector(const std::string& record, std::vector<int>& values);
    // Splits the body of an 'r' record (the word without its tag) at its
    // last ':'; false when it is not a name and a width.
    static bool parseResize(const std::string& body, std::string& inputName, int& width);
    // The new file a resume into the checkpoint file fileName writes first.
    static std::string resumeFileOf(const std::string& fileName);

protected:
    // Called with the checkpoint file open and not yet locked: the moment
    // at which a run resuming into it may rename its new file over it. Does
    // nothing; a test stands for that other run here.
    virtual void beforeLocking(const std::string& fileName);

private:
    // The file at fileName, created if missing and locked against every
    // other writer; -1 with a warning when it cannot be had.
    int openLocked(const std::string& fileName);
    // Whether records go to the file at fileName.
    bool writesTo(const std::string& fileName) const;
    // Empties the file before the first record.
    void write(const std::string& record);
    // Ends the checkpoint after a write that failed, with a warning of the
    // problem: the file is cut back to its last whole record, or the new
    // file of a resume is dropped.
    void writeFailed(std::string problem);
    // Sends the records from here on to a new file next to the checkpoint
    // file, until it holds as many as the old one, records.
    void resume(size_t records);
    // Renames the new file of a resume over the checkpoint file.
    void replaceTheOldRecords();
    // The file records go to, by name.
    std::string writtenName() const;
    // Also drops the new file of a resume that has not replaced the old one.
    void closeFiles();

    int file = -1;  // the locked file records go to; -1 while there is none
    bool emptied = false;
    off_t recordsEnd = 0;  // the end of the last whole record in file
    std::string path;      // the checkpoint file
    std::string target;    // the file a resume replaces: path or the file it links to
    int oldFile = -1;      // while resuming: the checkpoint file, kept locked
    size_t owed = 0;       // records of the old file the new one does not match yet
};

#endif
