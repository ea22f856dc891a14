#ifndef PARVEL_CHECKPOINTER_H
#define PARVEL_CHECKPOINTER_H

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
// to the file's name followed by ".resume", which then takes the file's place.
class Checkpointer {
public:
    Checkpointer() = default;
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    virtual ~Checkpointer();

    // tag and one digit per entry: '1' for an entry that is exactly 1.
    virtual void saveVector(char tag, const std::vector<int>& values);
    // A file that cannot be opened, or that another run holds locked, gets a
    // warning on standard error, and the run goes on without checkpoints.
    virtual void startCheckpointing(const std::string& fileName);
    // 'r', the input's name, ':' and its new width.
    virtual void saveResize(const std::string& inputName, int width);

    // The run is about to write again the records it read from fileName.
    // When that is the checkpoint file, its old records stay on disk until
    // as many new ones are written.
    void replaying(const std::string& fileName, size_t records);

    // The records of a file in file order. The file is read whole, so that
    // it may be the one this run checkpoints to. A file that did not open,
    // or fails before its first record, is a warning that the run starts
    // afresh; a read that fails later, one that names the records read.
    static std::vector<std::string> readRecords(std::istream& in, const std::string& fileName);
    // The digits of an 'f' or 'c' record into values, one per entry: +1 for
    // '1', -1 for '0'; digits beyond the last entry are ignored.
    static void readVector(const std::string& record, std::vector<int>& values);
    // Splits the body of an 'r' record (the word without its tag) at its
    // last ':'; false when it is not a name and a width.
    static bool parseResize(const std::string& body, std::string& inputName, int& width);

private:
    // Empties the file before the first record; write errors are ignored.
    void write(const std::string& record);
    // Renames the new file of a resume over the checkpoint file, once it
    // holds as many records as the old one did.
    void replaceTheOldRecords();
    // Also drops the new file of a resume that has not replaced the old one.
    void closeFiles();

    int file = -1;  // the locked file records go to; -1 while there is none
    bool emptied = false;
    std::string path;   // the checkpoint file
    int oldFile = -1;   // while owed: the checkpoint file, kept locked
    size_t owed = 0;    // records of the old file the new one does not match yet
};

#endif
