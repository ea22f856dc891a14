#ifndef PARVEL_CHECKPOINTER_H
#define PARVEL_CHECKPOINTER_H

#include <fstream>
#include <string>
#include <vector>

// Writes the inputs tried, the candidates found and the input width changes
// of a find/check run to a checkpoint file, one flushed record per line, so
// that an interrupted run can be replayed and resumed.
//
// Starting names the file; it is emptied only when the first record is
// written, so that a restore from the same file can read it first.
class Checkpointer {
public:
    virtual ~Checkpointer() {}

    // tag and one digit per entry: '1' for an entry that is exactly 1.
    virtual void saveVector(char tag, const std::vector<int>& values);
    // A file that cannot be opened gets a warning on standard error, and the
    // run goes on without checkpoints.
    virtual void startCheckpointing(const std::string& fileName);
    // 'r', the input's name, ':' and its new width.
    virtual void saveResize(const std::string& inputName, int width);

    // Splits the body of an 'r' record (the word without its tag) at its
    // last ':'; false when it is not a name and a width.
    static bool parseResize(const std::string& body, std::string& inputName, int& width);

private:
    // Opens and empties the file before the first record.
    void openFile();

    std::ofstream out;
    std::string fileName;
    bool active = false;
    bool openPending = false;  // started, but the file is not opened yet
};

#endif
