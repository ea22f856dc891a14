#ifndef PARVEL_CHECKPOINTER_H
#define PARVEL_CHECKPOINTER_H

#include <string>
#include <vector>

// Writes the inputs tried, the candidates found and the input width changes
// of a find/check run to a checkpoint file, one record per line written
// straight to the file, so that an interrupted run can be replayed and
// resumed.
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
