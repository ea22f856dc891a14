/*
 * Exercises a checkpoint writer and reader against real files in the test temp folder, comparing
 * the bytes left on disk and the exact text on standard output and error. A run starts
 * checkpointing on a path, which locks the file but leaves its content alone, and the first saved
 * record then empties it. When the records are read back from that same path, the run is a resume:
 * new records go to a second file ending in ".resume" until the old ones have been written again.
 * The failure tests check that any trouble costs one warning, after which saving is silent and the
 * old records stay.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "CaptureStreams.h"
#include "Checkpointer.h"
#include "FailingStream.h"

namespace {

// A file that cannot be opened reads as the empty string, exactly like an empty file, so tests
// that must tell the two apart use is_open or exists instead.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process id keeps test processes that run at the same time from sharing a file; the tag keeps
// the tests of one process apart.
std::string tempPath(const char* tag)
{
    return ::testing::TempDir() + "ckpt_" + tag + "_" + std::to_string(getpid());
}

TEST(Checkpointer, WritesNothingBeforeStarting)
{
    const std::string path = tempPath("inactive");
    {
        Checkpointer c;
        c.saveVector('f', {1, -1});
        c.saveResize("x__S", 3);
    }
    std::ifstream in(path);
    EXPECT_FALSE(in.is_open());
}

TEST(Checkpointer, RecordsAreOneFlushedLineEach)
{
    const std::string path = tempPath("records");
    Checkpointer c;
    {
        CaptureStream out(std::cout);
        c.startCheckpointing(path);
        EXPECT_EQ(out.text(), "checkpointing to " + path + "\n");
    }
    // Only an entry of 1 becomes the digit 1; both -1 and 0 become 0, so {1, -1, 0, 1} is written
    // as f1001. An empty vector still gets a line holding just its tag.
    c.saveVector('f', {1, -1, 0, 1});
    c.saveVector('c', {});
    c.saveResize("x__S", 3);
    c.saveVector('f', {-1});
    // Every record is on disk before the writer goes away.
    EXPECT_EQ(readFile(path), "f1001\nc\nrx__S:3\nf0\n");
    std::remove(path.c_str());
}

TEST(Checkpointer, AnExistingFileIsEmptiedByTheFirstRecord)
{
    const std::string path = tempPath("truncate");
    std::ofstream(path) << "f111\n";
    Checkpointer c;
    {
        CaptureStream out(std::cout);
        c.startCheckpointing(path);
    }
    // Until the first record the old file can still be read (a restore from
    // the same file reads it after checkpointing has started).
    EXPECT_EQ(readFile(path), "f111\n");
    // This save both empties the file and writes its own line, so f111 is gone rather than
    // followed by c1.
    c.saveVector('c', {1});
    EXPECT_EQ(readFile(path), "c1\n");
    std::remove(path.c_str());
}

TEST(Checkpointer, StartingCreatesAMissingFile)
{
    const std::string path = tempPath("create");
    // Removes a leftover of an earlier run, which would let the check below pass without anything
    // being created.
    std::remove(path.c_str());
    {
        Checkpointer c;
        CaptureStream out(std::cout);
        c.startCheckpointing(path);
    }
    std::ifstream in(path);
    EXPECT_TRUE(in.is_open());
    std::remove(path.c_str());
}

// Starts checkpointing to path; the text written to standard output and
// the one written to standard error.
std::pair<std::string, std::string> start(Checkpointer& c, const std::string& path)
{
    // Both streams are captured for just this one call. The returned strings are built before the
    // captures end, so the pair stays valid afterwards.
    CaptureStream out(std::cout), err(std::cerr);
    c.startCheckpointing(path);
    return {out.text(), err.text()};
}

// Wraps a problem in the warning given when a run loses its checkpoints: "cannot open F: R"
// becomes "Warning: cannot open F: R; the run goes on without checkpoints" and a newline.
std::string noCheckpoints(const std::string& problem)
{
    return "Warning: " + problem + "; the run goes on without checkpoints\n";
}

TEST(Checkpointer, AFileThatCannotBeOpenedIsAWarningWithTheReasonAndNoCheckpointLine)
{
    struct Case { std::string path; const char* reason; } cases[] = {
        {"/nonexistent-dir/ckpt", "No such file or directory"},
        {::testing::TempDir(), "Is a directory"},
    };
    for (const Case& c : cases) {
        Checkpointer writer;
        EXPECT_EQ(start(writer, c.path), std::make_pair(std::string(),
                                                        noCheckpoints("cannot open the checkpoint file " + c.path +
                                                                      ": " + c.reason)));
        // New captures, so that only what the save prints is seen: after a failed start a record
        // is dropped silently instead of warning once more.
        CaptureStream out(std::cout), err(std::cerr);
        writer.saveVector('f', {1});
        EXPECT_EQ(out.text() + err.text(), "");
    }
}

TEST(Checkpointer, ASecondWriterOfALockedFileWarnsAndWritesNothing)
{
    // Both writers live in this process, so the lock has to hold between two separate opens and
    // not just between two processes.
    const std::string path = tempPath("locked");
    std::remove(path.c_str());
    const auto started = std::make_pair("checkpointing to " + path + "\n", std::string());
    {
        Checkpointer first;
        EXPECT_EQ(start(first, path), started);
        first.saveVector('f', {1, 1});
        {
            // The second writer is destroyed while the first is still at work, which shows that
            // its end neither frees the first one's lock nor touches the file: c10 still lands
            // after f11.
            Checkpointer second;
            EXPECT_EQ(start(second, path),
                      std::make_pair(std::string(), noCheckpoints("another run is writing the checkpoint file " + path)));
            second.saveVector('f', {-1, -1, -1});
            second.saveResize("x__S", 3);
        }
        first.saveVector('c', {1, -1});
        EXPECT_EQ(readFile(path), "f11\nc10\n");
    }
    // The lock ends with its writer.
    Checkpointer next;
    EXPECT_EQ(start(next, path), started);
    // The earlier records f11 and c10 are still in the file until this save replaces them.
    next.saveVector('f', {-1});
    EXPECT_EQ(readFile(path), "f0\n");
    std::remove(path.c_str());
}

TEST(Checkpointer, RecordsReadBackAsWritten)
{
    const std::string path = tempPath("readback");
    {
        Checkpointer c;
        CaptureStream out(std::cout);
        c.startCheckpointing(path);
        c.saveVector('f', {1, -1, 1});
        c.saveVector('c', {-1, 1});
        c.saveResize("x__S", 3);
    }
    std::ifstream in(path);
    // Reading needs no started checkpoint: a temporary that was never given a path returns the
    // records, tags included.
    const std::vector<std::string> records = Checkpointer().readRecords(in, path);
    ASSERT_EQ(records, (std::vector<std::string>{"f101", "c01", "rx__S:3"}));
    // The caller sizes the vectors, and readVector fills them after skipping the tag: f101 gives
    // 1, -1, 1, so a digit 0 comes back as -1.
    std::vector<int> input(3), control(2);
    Checkpointer::readVector(records[0], input);
    Checkpointer::readVector(records[1], control);
    EXPECT_EQ(input, (std::vector<int>{1, -1, 1}));
    EXPECT_EQ(control, (std::vector<int>{-1, 1}));
    std::string name;
    int width = 0;
    // parseResize takes the body without its tag, hence substr(1), which turns rx__S:3 into
    // x__S:3.
    EXPECT_TRUE(Checkpointer::parseResize(records[2].substr(1), name, width));
    EXPECT_EQ(name, "x__S");
    EXPECT_EQ(width, 3);
    std::remove(path.c_str());
}

// A stream that breaks off is told apart from one that ends. After at least one whole record the
// warning counts the records kept; with none, it is the same warning as for a file that cannot be
// opened.
TEST(Checkpointer, AReadThatFailsIsAWarningWithTheRecordsReadBeforeIt)
{
    struct Case { const char* text; std::vector<std::string> records; const char* warning; } cases[] = {
        // The record cut by the failure is not taken.
        {"f11\nc00\nf1", {"f11", "c00"}, "Warning: cannot read the checkpoint file ck after 2 records; "
                                         "the run goes on from them\n"},
        {"", {}, "Warning: cannot open the checkpoint file ck; solving from random inputs\n"},
    };
    for (const Case& c : cases) {
        FailingAfter failing(c.text);
        std::istream in(&failing);
        CaptureStream err(std::cerr);
        EXPECT_EQ(Checkpointer().readRecords(in, "ck"), c.records) << c.text;
        EXPECT_EQ(err.text(), c.warning);
    }
    // The counterpart without a failure: a stream that simply ends gives its records and no
    // warning.
    std::istringstream whole("f11\nc00\n");
    std::ifstream missing("/nonexistent-dir/ck");
    CaptureStream err(std::cerr);
    Checkpointer reader;
    EXPECT_EQ(reader.readRecords(whole, "ck"), (std::vector<std::string>{"f11", "c00"}));
    EXPECT_EQ(err.text(), "");
    // The warning names the file by the string passed in, here ck, and not by the path the stream
    // was opened on.
    EXPECT_EQ(reader.readRecords(missing, "ck"), std::vector<std::string>{});
    EXPECT_EQ(err.text(), "Warning: cannot open the checkpoint file ck; solving from random inputs\n");
}

// Splitting at the last colon lets a name contain colons: a:b:12 is the name a:b with width 12.
// Refused are a missing colon, an empty name, an empty number, a number with trailing characters
// and one too large for an int.
TEST(Checkpointer, ResizeBodiesSplitAtTheLastColon)
{
    struct Case { std::string body; bool ok; std::string name; int width; } cases[] = {
        {"x__S:3", true, "x__S", 3},
        {"a:b:12", true, "a:b", 12},
        {"x__S", false, "", 0},
        {":3", false, "", 0},
        {"x:", false, "", 0},
        {"x:3a", false, "", 0},
        {"x:99999999999", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string name;
        int width = -7;
        EXPECT_EQ(Checkpointer::parseResize(c.body, name, width), c.ok) << c.body;
        // The outputs are compared on success only; what they hold after a refusal is left open.
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(width, c.width);
        }
    }
}

// A limit on the size of the files this process writes, with SIGXFSZ
// ignored, so that a write beyond it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process. It is ignored before the limit is lowered, so there
        // is no moment at which a large write would kill the test.
        handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit is lowered. The hard limit stays, because a process without
        // privileges could not raise it again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undone in the reverse order: the limit is lifted first, and only then may the signal act
    // again.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, handler);
    }

private:
    rlimit old;
    sighandler_t handler;
};

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path)
{
    struct stat s;
    return lstat(path.c_str(), &s) == 0;
}

// Starts checkpointing to path and replays it: the new file of a resume.
void resume(Checkpointer& c, const std::string& path)
{
    CaptureStream out(std::cout);
    c.startCheckpointing(path);
    // The old records can still be read here because starting does not empty the file. Passing the
    // same path to readRecords is what makes this a resume.
    std::ifstream in(path);
    c.readRecords(in, path);
}

// With its newline f1001 is 6 bytes and c10 is 4. At limit 10 both fit and the third record, f11,
// fails at once; at 7 the file is cut back to 6 bytes, at 3 to none. The cut matters because a
// partial line would be read later as a corrupted record.
TEST(Checkpointer, AWriteThatFailsIsAWarningAndCutsTheFileBackToItsLastWholeRecord)
{
    // f1001 and c10 take 10 bytes; c10 is cut after one byte at 7, f1001
    // after three at 3.
    struct Case { rlim_t limit; const char* kept; } cases[] = {{10, "f1001\nc10\n"}, {7, "f1001\n"}, {3, ""}};
    const std::string path = tempPath("limited");
    for (const Case& c : cases) {
        Checkpointer writer;
        start(writer, path);
        // Opened after start, so the line that announces the checkpoint is not part of what is
        // compared.
        CaptureStream out(std::cout), err(std::cerr);
        {
            FileSizeLimit limit(c.limit);
            writer.saveVector('f', {1, -1, -1, 1});
            writer.saveVector('c', {1, -1});
            writer.saveVector('f', {1, 1});
        }
        // Nothing more is written, not even where there is room again.
        writer.saveResize("x__S", 3);
        EXPECT_EQ(readFile(path), c.kept) << c.limit;
        EXPECT_EQ(err.text(), noCheckpoints("cannot write the checkpoint file " + path + ": File too large"));
        EXPECT_EQ(out.text(), "");
    }
    std::remove(path.c_str());
}

// The limit of 6 bytes lets f11 and its newline through (4 bytes) and stops c00, which would end
// at byte 8. The failure therefore comes while the new file holds fewer records than the old one,
// and the old one has to survive.
TEST(Checkpointer, AResumeWhoseWriteFailsRemovesItsNewFileAndKeepsTheOldOne)
{
    const std::string path = tempPath("limited_resume");
    const std::string old = "f11\nc00\nf01\n";
    std::ofstream(path) << old;
    Checkpointer writer;
    resume(writer, path);
    ASSERT_TRUE(exists(path + ".resume"));
    CaptureStream err(std::cerr);
    {
        FileSizeLimit limit(6);
        writer.saveVector('f', {1, 1});
        writer.saveVector('c', {-1, -1});
    }
    writer.saveVector('f', {-1, 1});
    EXPECT_EQ(err.text(), noCheckpoints("cannot write the checkpoint file " + path + ".resume: File too large; " +
                                        path + " stays as it was"));
    EXPECT_EQ(readFile(path), old);
    EXPECT_FALSE(exists(path + ".resume"));
    std::remove(path.c_str());
}

// Stands for a run that resumed into the checkpoint file: between this
// writer's open and its lock, it renames its new file over the old one and,
// with holdLock, goes on writing to it.
class RacedCheckpointer : public Checkpointer {
public:
    explicit RacedCheckpointer(bool holdLock_) : holdLock(holdLock_) {}
    ~RacedCheckpointer() override
    {
        // held stays -1 unless this object opened the file. Closing it gives up the lock taken in
        // beforeLocking.
        if (held >= 0)
            close(held);
    }

    int opened = 0;

protected:
    void beforeLocking(const std::string& fileName) override
    {
        // Only the first open is raced. The second attempt finds the file that the rename put in
        // place, so the writer's retry comes to an end.
        if (++opened > 1)
            return;
        const std::string next = fileName + ".resume";
        std::ofstream(next) << "f11\n";
        if (holdLock) {
            // The lock is taken before the rename, so the file is already locked when it appears
            // under the name. It belongs to the open file and not to the name, so the rename does
            // not disturb it.
            held = open(next.c_str(), O_WRONLY);
            ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        }
        ASSERT_EQ(std::rename(next.c_str(), fileName.c_str()), 0);
    }

private:
    bool holdLock;
    int held = -1;
};

// The writer opens the file holding f00, which the rename then detaches from its name, so a lock
// on it would protect a file that nobody can find. An open count of 2 shows that the writer
// noticed and opened the name again.
TEST(Checkpointer, ALockTakenOnAFileRenamedAwayIsTakenAgainOnTheFileAtTheName)
{
    const std::string path = tempPath("raced");
    {
        // The other run has ended: this one writes the file at the name.
        std::ofstream(path) << "f00\n";
        RacedCheckpointer writer(false);
        EXPECT_EQ(start(writer, path), std::make_pair("checkpointing to " + path + "\n", std::string()));
        EXPECT_EQ(writer.opened, 2);
        writer.saveVector('c', {1});
        EXPECT_EQ(readFile(path), "c1\n");
    }
    {
        // The other run still writes it: this one is locked out.
        std::ofstream(path) << "f00\n";
        RacedCheckpointer writer(true);
        EXPECT_EQ(start(writer, path),
                  std::make_pair(std::string(), noCheckpoints("another run is writing the checkpoint file " + path)));
        EXPECT_EQ(writer.opened, 2);
        writer.saveVector('c', {1});
        EXPECT_EQ(readFile(path), "f11\n");
    }
    std::remove(path.c_str());
}

// The file holds four records and the read breaks off after two or none. Had the run rewritten it
// from what it read, the remaining records, such as f10 and c11, would be lost, so it gives up
// checkpointing instead.
TEST(Checkpointer, AResumeWhoseReadFailsLeavesTheFileAsItIs)
{
    struct Case { const char* read; std::vector<std::string> records; std::string warning; } cases[] = {
        {"f11\nc00\nf1", {"f11", "c00"}, "cannot read the checkpoint file %s after 2 records; the run goes on from them"},
        {"", {}, "cannot open the checkpoint file %s; solving from random inputs"},
    };
    const std::string path = tempPath("unread");
    const std::string old = "f11\nc00\nf10\nc11\n";
    for (const Case& c : cases) {
        std::ofstream(path) << old;
        Checkpointer writer;
        start(writer, path);
        FailingAfter failing(c.read);
        std::istream in(&failing);
        CaptureStream out(std::cout), err(std::cerr);
        EXPECT_EQ(writer.readRecords(in, path), c.records);
        std::string warning = c.warning;
        warning.replace(warning.find("%s"), 2, path);
        EXPECT_EQ(err.text(), "Warning: " + warning + " without checkpoints, leaving the file as it is\n");
        // The records not read stay.
        writer.saveVector('f', {1, 1});
        // The saves go past the two records read, the point at which a resume would otherwise have
        // caught up with its replay.
        writer.saveVector('c', {-1, -1});
        writer.saveVector('f', {1, -1});
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(readFile(path), old);
        EXPECT_FALSE(exists(path + ".resume"));
    }
    std::remove(path.c_str());
}

// The first two saves repeat the records read and the third is new. A rename onto the link's own
// name would turn the link into a plain file, so the link and its target are checked separately.
TEST(Checkpointer, AResumeThroughASymbolicLinkReplacesTheFileAndKeepsTheLink)
{
    const std::string file = tempPath("linked");
    const std::string link = tempPath("link");
    std::ofstream(file) << "f11\nc00\n";
    std::remove(link.c_str());
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    {
        Checkpointer writer;
        resume(writer, link);
        writer.saveVector('f', {1, 1});
        writer.saveVector('c', {-1, -1});
        writer.saveVector('f', {-1, 1});
    }
    struct stat s;
    // lstat looks at the link itself; stat would follow it and report a regular file.
    ASSERT_EQ(lstat(link.c_str(), &s), 0);
    EXPECT_TRUE(S_ISLNK(s.st_mode));
    EXPECT_EQ(readFile(file), "f11\nc00\nf01\n");
    EXPECT_FALSE(exists(file + ".resume"));
    EXPECT_FALSE(exists(link + ".resume"));
    std::remove(link.c_str());
    std::remove(file.c_str());
}

TEST(Checkpointer, WhereTheNewFileOfAResumeCannotBeMadeTheRunGoesOnWithoutCheckpoints)
{
    // The new file's name is longer than a name may be; a folder that this
    // process may not write to gives the same, unless it runs as root.
    struct Case { std::string folder; std::string name; const char* reason; };
    // The name has 5 + 245 = 250 characters, which fits the usual limit of 255, while adding the 7
    // of ".resume" gives 257 and does not.
    std::vector<Case> cases = {{::testing::TempDir(), "ckpt_" + std::string(245, 'n'), "File name too long"}};
    const std::string folder = tempPath("readonly");
    mkdir(folder.c_str(), 0700);
    // Root may create files whatever the folder's mode, so the case would not fail there.
    if (geteuid() != 0)
        cases.push_back({folder + "/", "ck", "Permission denied"});
    const std::string old = "f11\nc00\n";
    for (const Case& c : cases) {
        const std::string path = c.folder + c.name;
        std::ofstream(path) << old;
        // Mode 0500 forbids creating files in the folder, yet the existing file can still be
        // opened for writing, so only the new file fails. The old one has to be written before
        // this line.
        chmod(folder.c_str(), 0500);
        Checkpointer writer;
        CaptureStream err(std::cerr);
        resume(writer, path);
        EXPECT_EQ(err.text(), noCheckpoints("cannot open the checkpoint file " + path + ".resume: " + c.reason));
        writer.saveVector('f', {1, 1});
        writer.saveVector('c', {1, 1});
        EXPECT_EQ(readFile(path), old);
        // Removing a file needs write permission on its folder, so the mode is restored first;
        // rmdir below in turn needs the folder empty.
        chmod(folder.c_str(), 0700);
        std::remove(path.c_str());
    }
    rmdir(folder.c_str());
}

}  // namespace
