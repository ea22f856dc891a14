// A run whose checkpoint, restore or output files would be one another or
// the problem file is refused before it opens any of them for writing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ParvelRunner.h"
#include "SolutionChecker.h"

namespace {

namespace fs = std::filesystem;

// What a case lays out in the sandbox before the run.
struct Entry {
    // The kind decides how text is read when the entry is created.
    enum Kind { File, Folder, SymbolicLink, HardLink } kind;
    // Relative to the sandbox.
    std::string name;
    std::string text;  // a file's text or problem name, a link's target
};

struct Clash {
    // Used as the test's name, so it must be unique and hold only characters that GoogleTest
    // allows there.
    const char* name;
    // Created in this order, so the target of a hard link has to come before the link.
    std::vector<Entry> entries;
    // The arguments and the expected error after "Error: "; "{dir}" stands
    // for the sandbox's absolute path.
    std::vector<std::string> arguments;
    // Holds only the middle of the message; the test adds ": refusing to overwrite it" as well as
    // the prefix.
    std::string error;
};

void PrintTo(const Clash& clash, std::ostream* out)
{
    *out << clash.name;
}

std::string inSandbox(std::string text, const ParvelSandbox& box)
{
    // The canonical path has its links resolved, which matches what the program prints when it has
    // followed a link itself.
    const std::string dir = fs::canonical(box.dir).string();
    // Replaces the five characters of each placeholder until none is left, so "{dir}/ck_conj"
    // becomes the sandbox's path followed by "/ck_conj".
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

// Every file under the sandbox with its text, links as their targets; not
// the files the runner captures the run's output in.
std::map<std::string, std::string> snapshot(const ParvelSandbox& box)
{
    // Keyed and sorted by name, so two snapshots compare equal whatever order the folder is read
    // in.
    std::map<std::string, std::string> files;
    // The iterator does not descend into linked folders by default, so a linked folder is recorded
    // only as a link.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(box.dir)) {
        const std::string name = fs::relative(entry.path(), box.dir).string();
        // These files change with the run and would make the two snapshots differ.
        if (name.rfind(".parvel-", 0) == 0)
            continue;
        // Must be asked first, because the test for a regular file follows links: a link to a file
        // would be recorded as a copy, and a dangling one as a folder.
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = box.read(name);
        else
            files[name] = "folder";
    }
    return files;
}

class FileClash : public ::testing::TestWithParam<Clash> {};

TEST_P(FileClash, EndsTheRunBeforeAnyFileIsWritten)
{
    ParvelSandbox box;
    for (const Entry& entry : GetParam().entries) {
        const fs::path path = box.path(entry.name);
        switch (entry.kind) {
        case Entry::File:
            // Text that contains ".pv" names a problem whose contents are loaded, as with
            // "bit_choice.pv". Other text, such as kRecords, is written as it stands.
            box.write(entry.name, entry.text.find(".pv") != std::string::npos ? problemText(entry.text) : entry.text);
            break;
        case Entry::Folder:
            fs::create_directory(path);
            break;
        case Entry::SymbolicLink:
            // The target is stored as given and need not exist, which lets a case link out.txt to
            // a checkpoint that has not been made yet.
            ASSERT_EQ(symlink(entry.text.c_str(), path.c_str()), 0) << entry.name;
            break;
        case Entry::HardLink:
            // Unlike a symbolic link, this needs an existing target, so both names go through the
            // sandbox's path.
            ASSERT_EQ(link(box.path(entry.text).c_str(), path.c_str()), 0) << entry.name;
            break;
        }
    }
    // Taken after the layout is complete, so that later differences come from the run alone.
    const std::map<std::string, std::string> before = snapshot(box);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(inSandbox(argument, box));

    ParvelRun run = box.run(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // Guards the access to the first line below.
    ASSERT_FALSE(run.errLines().empty()) << run.out;
    EXPECT_EQ(run.errLines()[0], "Error: " + inSandbox(GetParam().error, box) + ": refusing to overwrite it");
    // The refusal must come before the first Parvel is walked, not when a clashing file is about
    // to be opened.
    EXPECT_EQ(run.out.find("PROCESSING PARVEL"), std::string::npos) << run.out;
    // Catches a file that was created, changed or removed, and also a link replaced by a plain
    // file.
    EXPECT_EQ(snapshot(box), before);
}

// One input record with two bits and one control record with a single bit, which fits the spec
// conj.
const std::string kRecords = "f01\nc1\n";

// A checkpoint or restore file is the prefix, an underscore and the spec's name, with .1, .2 added
// when several Parvels share a spec, so the second Parvel's file must be foreseen too. Restoring
// from and checkpointing to the same file writes a .resume file first, and that name counts as
// well. If the checkpoint is a link, the .resume file stands beside the link's target, so ck_conj
// linked to real.pv gives real.pv.resume, reported by its absolute path. Otherwise the messages
// repeat the paths as they were spelled.
INSTANTIATE_TEST_SUITE_P(
    Files, FileClash,
    ::testing::Values(
        Clash{"ProblemIsTheCheckpoint",
              {{Entry::File, "ck_conj", "bit_choice.pv"}},
              {"-checkpoint", "ck", "ck_conj", "out.txt"},
              "The checkpoint file ck_conj is the problem file ck_conj"},
        Clash{"ProblemIsTheSecondParvelsCheckpoint",
              {{Entry::File, "ck_plusThree.2", "checkpointed_parvels.pv"}},
              {"-checkpoint", "ck", "ck_plusThree.2", "out.txt"},
              "The checkpoint file ck_plusThree.2 is the problem file ck_plusThree.2"},
        Clash{"ProblemIsTheCheckpointByItsAbsolutePath",
              {{Entry::File, "ck_conj", "bit_choice.pv"}},
              {"-checkpoint", "{dir}/ck", "./ck_conj", "out.txt"},
              "The checkpoint file {dir}/ck_conj is the problem file ./ck_conj"},
        Clash{"ProblemIsTheCheckpointThroughASymbolicLink",
              {{Entry::File, "in.pv", "bit_choice.pv"}, {Entry::SymbolicLink, "ck_conj", "in.pv"}},
              {"-checkpoint", "ck", "in.pv", "out.txt"},
              "The checkpoint file ck_conj is the problem file in.pv"},
        Clash{"ProblemIsTheCheckpointThroughAHardLink",
              {{Entry::File, "in.pv", "bit_choice.pv"}, {Entry::HardLink, "ck_conj", "in.pv"}},
              {"-checkpoint", "ck", "in.pv", "out.txt"},
              "The checkpoint file ck_conj is the problem file in.pv"},
        Clash{"ProblemIsTheFileAResumeWritesFirst",
              {{Entry::File, "ck_conj.resume", "bit_choice.pv"}, {Entry::File, "ck_conj", kRecords}},
              {"-restore", "ck", "-checkpoint", "ck", "ck_conj.resume", "out.txt"},
              "The checkpoint file ck_conj.resume is the problem file ck_conj.resume"},
        Clash{"ProblemIsTheFileAResumeThroughALinkWritesFirst",
              {{Entry::File, "real.pv.resume", "bit_choice.pv"}, {Entry::File, "real.pv", kRecords},
               {Entry::SymbolicLink, "ck_conj", "real.pv"}},
              {"-restore", "ck", "-checkpoint", "ck", "real.pv.resume", "out.txt"},
              "The checkpoint file {dir}/real.pv.resume is the problem file real.pv.resume"},
        Clash{"OutputIsTheCheckpoint",
              {{Entry::File, "in.pv", "bit_choice.pv"}},
              {"-checkpoint", "ck", "in.pv", "ck_conj"},
              "The checkpoint file ck_conj is the output file ck_conj"},
        Clash{"OutputIsTheCheckpointByAnotherSpelling",
              {{Entry::File, "in.pv", "bit_choice.pv"}},
              {"-checkpoint", "./ck", "in.pv", "{dir}/ck_conj"},
              "The checkpoint file ./ck_conj is the output file {dir}/ck_conj"},
        Clash{"OutputIsTheCheckpointThroughAFolderLink",
              {{Entry::File, "in.pv", "bit_choice.pv"}, {Entry::Folder, "real", ""},
               {Entry::SymbolicLink, "alias", "real"}},
              {"-checkpoint", "real/ck", "in.pv", "alias/ck_conj"},
              "The checkpoint file real/ck_conj is the output file alias/ck_conj"},
        Clash{"OutputIsALinkToTheCheckpointYetToBeMade",
              {{Entry::File, "in.pv", "bit_choice.pv"}, {Entry::SymbolicLink, "out.txt", "ck_conj"}},
              {"-checkpoint", "ck", "in.pv", "out.txt"},
              "The checkpoint file ck_conj is the output file out.txt"},
        Clash{"OutputIsAnExistingCheckpoint",
              {{Entry::File, "in.pv", "bit_choice.pv"}, {Entry::File, "ck_conj", kRecords}},
              {"-checkpoint", "ck", "in.pv", "ck_conj"},
              "The checkpoint file ck_conj is the output file ck_conj"},
        Clash{"OutputIsTheRestoreFile",
              {{Entry::File, "in.pv", "bit_choice.pv"}, {Entry::File, "ck_conj", kRecords}},
              {"-restore", "ck", "in.pv", "ck_conj"},
              "The restore file ck_conj is the output file ck_conj"},
        Clash{"OutputIsTheSecondParvelsRestoreFile",
              {{Entry::File, "in.pv", "checkpointed_parvels.pv"}, {Entry::File, "ck_plusThree.2", "f01\n"}},
              {"-restore", "ck", "in.pv", "ck_plusThree.2"},
              "The restore file ck_plusThree.2 is the output file ck_plusThree.2"}),
    [](const ::testing::TestParamInfo<Clash>& info) { return std::string(info.param.name); });

// Files that only look alike are no clash: the run checkpoints, restores
// and writes its controls beside the problem file.
TEST(FileClash, NamesThatDifferAreNoClash)
{
    ParvelSandbox box;
    box.write("ck_conj.pv", problemText("bit_choice.pv"));
    box.write("ck_conj", kRecords);
    // Four files share the start of their names: ck_conj is restored, ck2_conj is the checkpoint,
    // ck_conj.pv the problem and ck_conj.out the output. A check that compared only prefixes would
    // refuse this run.
    ParvelRun run = box.run({"-restore", "ck", "-checkpoint", "ck2", "ck_conj.pv", "ck_conj.out"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("ck_conj.out")));
    // The checkpoint goes to another prefix, so the restored records must remain as they were.
    EXPECT_EQ(box.read("ck_conj"), kRecords);
    EXPECT_TRUE(box.exists("ck2_conj"));
}

}  // namespace
