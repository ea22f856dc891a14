#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "CaptureStreams.h"
#include "Checkpointer.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    c.saveVector('c', {1});
    EXPECT_EQ(readFile(path), "c1\n");
    std::remove(path.c_str());
}

TEST(Checkpointer, StartingCreatesAMissingFile)
{
    const std::string path = tempPath("create");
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

TEST(Checkpointer, UnopenableFileWarnsAndGoesOn)
{
    const std::string path = "/nonexistent-dir/ckpt";
    Checkpointer c;
    CaptureStream out(std::cout), err(std::cerr);
    c.startCheckpointing(path);
    c.saveVector('f', {1});
    EXPECT_EQ(out.text(), "checkpointing to " + path + "\n");
    EXPECT_NE(err.text().find(path), std::string::npos);
}

TEST(Checkpointer, ASecondWriterOfALockedFileWarnsAndWritesNothing)
{
    const std::string path = tempPath("locked");
    std::remove(path.c_str());
    auto start = [&](Checkpointer& c) {
        CaptureStream out(std::cout), err(std::cerr);
        c.startCheckpointing(path);
        EXPECT_EQ(out.text(), "checkpointing to " + path + "\n");
        return err.text();
    };
    {
        Checkpointer first;
        EXPECT_EQ(start(first), "");
        first.saveVector('f', {1, 1});
        {
            Checkpointer second;
            EXPECT_EQ(start(second), "Warning: another run is writing the checkpoint file " + path +
                                         "; the run goes on without checkpoints\n");
            second.saveVector('f', {-1, -1, -1});
            second.saveResize("x__S", 3);
        }
        first.saveVector('c', {1, -1});
        EXPECT_EQ(readFile(path), "f11\nc10\n");
    }
    // The lock ends with its writer.
    Checkpointer next;
    EXPECT_EQ(start(next), "");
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
    const std::vector<std::string> records = Checkpointer::readRecords(in, path);
    ASSERT_EQ(records, (std::vector<std::string>{"f101", "c01", "rx__S:3"}));
    std::vector<int> input(3), control(2);
    Checkpointer::readVector(records[0], input);
    Checkpointer::readVector(records[1], control);
    EXPECT_EQ(input, (std::vector<int>{1, -1, 1}));
    EXPECT_EQ(control, (std::vector<int>{-1, 1}));
    std::string name;
    int width = 0;
    EXPECT_TRUE(Checkpointer::parseResize(records[2].substr(1), name, width));
    EXPECT_EQ(name, "x__S");
    EXPECT_EQ(width, 3);
    std::remove(path.c_str());
}

// Reads that fail after the given text, as on a failing disk.
class FailingAfter : public std::streambuf {
public:
    explicit FailingAfter(std::string text_) : text(std::move(text_)) {}

protected:
    int_type underflow() override
    {
        if (given)
            throw std::ios_base::failure("read error");
        given = true;
        setg(&text[0], &text[0], &text[0] + text.size());
        return traits_type::to_int_type(text[0]);
    }

private:
    std::string text;
    bool given = false;
};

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
        EXPECT_EQ(Checkpointer::readRecords(in, "ck"), c.records) << c.text;
        EXPECT_EQ(err.text(), c.warning);
    }
    std::istringstream whole("f11\nc00\n");
    std::ifstream missing("/nonexistent-dir/ck");
    CaptureStream err(std::cerr);
    EXPECT_EQ(Checkpointer::readRecords(whole, "ck"), (std::vector<std::string>{"f11", "c00"}));
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(Checkpointer::readRecords(missing, "ck"), std::vector<std::string>{});
    EXPECT_EQ(err.text(), "Warning: cannot open the checkpoint file ck; solving from random inputs\n");
}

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
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(width, c.width);
        }
    }
}

}  // namespace
