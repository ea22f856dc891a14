#include "Checkpointer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>

#include "BasicError.h"

namespace {

void warnNoCheckpoints(const std::string& fileName, const char* reason)
{
    std::cerr << "Warning: " << reason << " " << fileName << "; the run goes on without checkpoints" << std::endl;
}

}  // namespace

Checkpointer::~Checkpointer()
{
    closeFile();
}

void Checkpointer::closeFile()
{
    if (file >= 0)
        ::close(file);
    file = -1;
}

void Checkpointer::write(const std::string& record)
{
    if (file < 0)
        return;
    if (!emptied && ::ftruncate(file, 0) == 0)
        emptied = true;
    for (size_t done = 0; done < record.size();) {
        const ssize_t n = ::write(file, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void Checkpointer::saveVector(char tag, const std::vector<int>& values)
{
    std::string record(1, tag);
    for (int v : values)
        record += v == 1 ? '1' : '0';
    write(record + '\n');
}

void Checkpointer::startCheckpointing(const std::string& fileName)
{
    closeFile();
    emptied = false;
    // Created, but not emptied yet. Without the file every record is dropped.
    file = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) {
        warnNoCheckpoints(fileName, "cannot open the checkpoint file");
    } else if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        // Records of two runs in one file would tear each other's lines.
        closeFile();
        warnNoCheckpoints(fileName, "another run is writing the checkpoint file");
    }
    std::cout << "checkpointing to " << fileName << std::endl;
}

void Checkpointer::saveResize(const std::string& inputName, int width)
{
    write('r' + inputName + ':' + std::to_string(width) + '\n');
}

std::vector<std::string> Checkpointer::readRecords(std::istream& in)
{
    std::vector<std::string> records;
    for (std::string word; in >> word;)
        records.push_back(word);
    return records;
}

void Checkpointer::readVector(const std::string& record, std::vector<int>& values)
{
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) {
        // Past the word's end this reads its terminating character.
        const char digit = record.c_str()[std::min(i + 1, record.size())];
        if (digit != '0' && digit != '1')
            fail("CORRUPTED FILE ", record[0], " ", i, " of ", count, "  ", digit);
        values[i] = digit == '1' ? 1 : -1;
    }
}

bool Checkpointer::parseResize(const std::string& body, std::string& inputName, int& width)
{
    size_t colon = body.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == body.size())
        return false;
    width = 0;
    for (size_t i = colon + 1; i < body.size(); ++i) {
        if (!std::isdigit((unsigned char)body[i]) || width > 100000000)
            return false;
        width = width * 10 + (body[i] - '0');
    }
    inputName = body.substr(0, colon);
    return true;
}
