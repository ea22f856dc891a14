#include "Checkpointer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iostream>

#include "BasicError.h"

namespace {

void warnNoCheckpoints(const std::string& fileName, const char* reason)
{
    std::cerr << "Warning: " << reason << " " << fileName << "; the run goes on without checkpoints" << std::endl;
}

// The file, created if missing and locked against every other writer; -1
// with a warning when it cannot be had.
int openLocked(const std::string& fileName)
{
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        warnNoCheckpoints(fileName, "cannot open the checkpoint file");
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Records of two runs in one file would tear each other's lines.
        ::close(fd);
        fd = -1;
        warnNoCheckpoints(fileName, "another run is writing the checkpoint file");
    }
    return fd;
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string resumePath(const std::string& fileName)
{
    return fileName + ".resume";
}

}  // namespace

Checkpointer::~Checkpointer()
{
    closeFiles();
}

void Checkpointer::closeFiles()
{
    // A resume that ended before it wrote the old records back leaves them
    // where they are.
    if (owed > 0)
        ::unlink(resumePath(path).c_str());
    closeIfOpen(file);
    closeIfOpen(oldFile);
    owed = 0;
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
    if (owed > 0 && --owed == 0)
        replaceTheOldRecords();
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
    closeFiles();
    emptied = false;
    path = fileName;
    // Created, but not emptied yet. Without the file every record is dropped.
    file = openLocked(fileName);
    std::cout << "checkpointing to " << fileName << std::endl;
}

void Checkpointer::replaying(const std::string& fileName, size_t records)
{
    struct stat replayed, written;
    if (file < 0 || emptied || records == 0 || ::stat(fileName.c_str(), &replayed) != 0 ||
        ::fstat(file, &written) != 0 || replayed.st_dev != written.st_dev || replayed.st_ino != written.st_ino)
        return;
    // The lock on the old file keeps other runs off both files; the new one
    // is locked too, for the time after it has taken the old one's place.
    const std::string next = resumePath(path);
    int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, written.st_mode & 07777);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        closeIfOpen(fd);
        closeFiles();
        warnNoCheckpoints(next, "cannot open the checkpoint file");
        return;
    }
    oldFile = file;
    file = fd;
    emptied = true;
    owed = records;
}

void Checkpointer::replaceTheOldRecords()
{
    if (::rename(resumePath(path).c_str(), path.c_str()) != 0)
        std::cerr << "Warning: cannot replace the checkpoint file " << path << " by " << resumePath(path)
                  << "; the new records stay there" << std::endl;
    closeIfOpen(oldFile);
}

void Checkpointer::saveResize(const std::string& inputName, int width)
{
    write('r' + inputName + ':' + std::to_string(width) + '\n');
}

std::vector<std::string> Checkpointer::readRecords(std::istream& in, const std::string& fileName)
{
    const bool opened = bool(in);
    std::vector<std::string> records;
    for (std::string word; in >> word;)
        records.push_back(word);
    // A directory opens as a file and fails at its first read.
    if (!opened || (in.bad() && records.empty()))
        std::cerr << "Warning: cannot open the checkpoint file " << fileName << "; solving from random inputs"
                  << std::endl;
    else if (in.bad())
        std::cerr << "Warning: cannot read the checkpoint file " << fileName << " after " << records.size()
                  << " records; the run goes on from them" << std::endl;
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
