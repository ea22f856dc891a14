#include "Checkpointer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "BasicError.h"

namespace {

// The warning that ends checkpointing, on standard error.
void warnNoCheckpoints(const std::string& problem)
{
    std::cerr << "Warning: " << problem << "; the run goes on without checkpoints" << std::endl;
}

// what, the file's name, ": " and the text of error.
std::string failure(const char* what, const std::string& fileName, int error)
{
    return std::string(what) + " " + fileName + ": " + std::strerror(error);
}

bool sameFile(int fd, const std::string& fileName)
{
    struct stat named, opened;
    return ::stat(fileName.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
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

// The file a resume replaces: fileName, or the file it links to, so that
// the link stays.
std::string replacedFile(const std::string& fileName, std::error_code& error)
{
    if (!std::filesystem::is_symlink(fileName, error))
        return fileName;
    return std::filesystem::canonical(fileName, error).string();
}

// The file at fileName, created with mode if missing, locked and emptied;
// -1 with errno set when it cannot be had.
int openNew(const std::string& fileName, mode_t mode)
{
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0 || (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ftruncate(fd, 0) == 0))
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// Puts the folder's entries on disk, after a rename in it.
void syncFolderOf(const std::string& fileName)
{
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Failing, it leaves the rename to the system's own write-back: either
    // file is whole on disk.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Checkpointer::~Checkpointer()
{
    closeFiles();
}

void Checkpointer::beforeLocking(const std::string&) {}

int Checkpointer::openLocked(const std::string& fileName)
{
    for (;;) {
        int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            warnNoCheckpoints(failure("cannot open the checkpoint file", fileName, errno));
            return -1;
        }
        beforeLocking(fileName);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            // Records of two runs in one file would tear each other's lines.
            if (error == EWOULDBLOCK)
                warnNoCheckpoints("another run is writing the checkpoint file " + fileName);
            else
                warnNoCheckpoints(failure("cannot lock the checkpoint file", fileName, error));
            return -1;
        }
        // A run that resumed into the file may have renamed its new file
        // over it between the open and the lock: the lock is then on a file
        // that has no name any more, and the file at the name is opened
        // again.
        if (sameFile(fd, fileName))
            return fd;
        ::close(fd);
    }
}

bool Checkpointer::writesTo(const std::string& fileName) const
{
    return file >= 0 && sameFile(file, fileName);
}

void Checkpointer::closeFiles()
{
    // A resume that ended before it wrote the old records back leaves them
    // where they are.
    if (oldFile >= 0)
        ::unlink(resumePath(target).c_str());
    closeIfOpen(file);
    closeIfOpen(oldFile);
    owed = 0;
}

std::string Checkpointer::writtenName() const
{
    return oldFile >= 0 ? resumePath(target) : path;
}

void Checkpointer::write(const std::string& record)
{
    if (file < 0)
        return;
    if (!emptied) {
        if (::ftruncate(file, 0) != 0)
            return writeFailed(failure("cannot empty the checkpoint file", path, errno));
        emptied = true;
    }
    for (size_t done = 0; done < record.size();) {
        const ssize_t n = ::write(file, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return writeFailed(failure("cannot write the checkpoint file", writtenName(), n < 0 ? errno : EIO));
        done += size_t(n);
    }
    recordsEnd += off_t(record.size());
    if (owed > 0 && --owed == 0)
        replaceTheOldRecords();
}

void Checkpointer::writeFailed(std::string problem)
{
    if (oldFile >= 0) {
        problem += "; " + path + " stays as it was";
    } else if (emptied && ::ftruncate(file, recordsEnd) != 0) {
        // Cut back to its last whole record, the file still replays.
        problem += ", nor cut it back to its last whole record";
    }
    closeFiles();
    warnNoCheckpoints(problem);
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
    recordsEnd = 0;
    path = fileName;
    // Created, but not emptied yet. Without the file every record is dropped.
    file = openLocked(fileName);
    if (file >= 0)
        std::cout << "checkpointing to " << fileName << std::endl;
}

void Checkpointer::resume(size_t records)
{
    std::error_code error;
    target = replacedFile(path, error);
    const std::string next = resumePath(target);
    struct stat old;
    // The lock on the old file keeps other runs off both files; the new one
    // is locked too, for the time after it has taken the old one's place.
    const int fd = error || ::fstat(file, &old) != 0 ? -1 : openNew(next, old.st_mode & 07777);
    if (fd < 0) {
        const int reason = error ? error.value() : errno;
        closeFiles();
        warnNoCheckpoints(failure("cannot open the checkpoint file", next, reason));
        return;
    }
    oldFile = file;
    file = fd;
    emptied = true;
    recordsEnd = 0;
    owed = records;
}

void Checkpointer::replaceTheOldRecords()
{
    // The new file is whole on disk before it takes the old one's place, and
    // the rename is on disk after: a crash leaves the old file or the new one.
    const std::string next = resumePath(target);
    if (::fsync(file) != 0)
        return writeFailed(failure("cannot write the checkpoint file", next, errno));
    if (::rename(next.c_str(), target.c_str()) != 0)
        return writeFailed(failure("cannot rename the checkpoint file", next + " over " + target, errno));
    syncFolderOf(target);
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
    const bool whole = opened && !in.bad();
    const bool ownFile = !emptied && writesTo(fileName);
    if (whole) {
        if (ownFile && !records.empty())
            resume(records.size());
        return records;
    }
    // A directory opens as a file and fails at its first read.
    std::string problem =
        records.empty() ? "cannot open the checkpoint file " + fileName + "; solving from random inputs"
                        : "cannot read the checkpoint file " + fileName + " after " + std::to_string(records.size()) +
                              " records; the run goes on from them";
    // Records not read must not be written over.
    if (ownFile) {
        closeFiles();
        problem += " without checkpoints, leaving the file as it is";
    }
    std::cerr << "Warning: " << problem << std::endl;
    return records;
}

void Checkpointer::readVector(const std::string& record, std::vector<int>& values)
{
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) {
        const std::string digit = record.substr(std::min(i + 1, record.size()), 1);
        // A record cut short shows no character after the count.
        if (digit != "0" && digit != "1")
            fail("CORRUPTED FILE ", record[0], " ", i, " of ", count, "  ", digit);
        values[i] = digit == "1" ? 1 : -1;
    }
}

bool Checkpointer::parseResize(const std::string& body, std::string& inputName, int& width)
{
    size_t colon = body.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == body.size())
        return false;
    width = 0;
    for (size_t i = colon + 1; i < body.size(); ++i) {
        // The limit is tested before the multiplication, so width reaches at most 100000000 * 10 +
        // 9 = 1000000009, which fits a 32-bit int. The body "a:b:16" gives the name "a:b" and a
        // width that goes 1, 16.
        if (!std::isdigit((unsigned char)body[i]) || width > 100000000)
            return false;
        width = width * 10 + (body[i] - '0');
    }
    inputName = body.substr(0, colon);
    return true;
}

std::string Checkpointer::resumeFileOf(const std::string& fileName)
{
    std::error_code error;
    return resumePath(replacedFile(fileName, error));
}
