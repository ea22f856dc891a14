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
// first record is written, so that a restore from the same file can read it
// first.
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

    // The records of a file in file order. The file is read whole, so that
    // it may be the one this run checkpoints to, which its first record
    // empties.
    static std::vector<std::string> readRecords(std::istream& in);
    // The digits of an 'f' or 'c' record into values, one per entry: +1 for
    // '1', -1 for '0'; digits beyond the last entry are ignored.
    static void readVector(const std::string& record, std::vector<int>& values);
    // Splits the body of an 'r' record (the word without its tag) at its
    // last ':'; false when it is not a name and a width.
    static bool parseResize(const std::string& body, std::string& inputName, int& width);

private:
    // Empties the file before the first record; write errors are ignored.
    void write(const std::string& record);
    void closeFile();

    int file = -1;  // the locked checkpoint file; -1 while there is none
    bool emptied = false;
};

#endif
