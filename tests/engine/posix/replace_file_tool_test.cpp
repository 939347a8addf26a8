/*
 * Runs the replace tool as a separate process and judges it by its exit code, its two output
 * streams and the bytes it leaves in the file. startTool spawns it, exitCodeOf waits for it, and
 * runTool and runToolThroughPipe gather the results in a ToolRun, differing in where standard
 * output goes. The captured streams lie in the test's own folder and are removed after the run, so
 * that a listing shows what the tool left behind. The child inherits this process's environment,
 * which is how a test gives it a locale.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Starts the tool with `actions` on its descriptors; its process id, or -1.
pid_t startTool(const posix_spawn_file_actions_t& actions, std::vector<std::string> arguments) {
    // The tool's path becomes argv[0], and the caller's arguments follow it.
    arguments.insert(arguments.begin(), REPLACE_FILE_TOOL);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The list must end in a null pointer. The pointers before it lead into `arguments`, which
    // must not change until the spawn is done.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of -1, so only 0 means that `pid` is set.
    return posix_spawn(&pid, REPLACE_FILE_TOOL, &actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the process and gives its exit code, -1 when it never started or cannot be waited for,
// or 128 plus the signal that ended it, as shells do: 137 for signal 9.
int exitCodeOf(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the tool with its standard output in a file of `dir`, or in `output` when given.
ToolRun runTool(const TempDir& dir, std::vector<std::string> arguments, const fs::path& output = {}) {
    const fs::path out = output.empty() ? dir / "tool.out" : output;
    const fs::path err = dir / "tool.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    run.exit_code = exitCodeOf(startTool(actions, std::move(arguments)));
    posix_spawn_file_actions_destroy(&actions);
    // An `output` given by the caller, such as a device, is neither read nor removed.
    if (output.empty()) {
        run.out = readBytes(out);
        fs::remove(out);
    }
    run.err = readBytes(err);
    fs::remove(err);
    return run;
}

// Runs the tool with its standard output into a pipe that this process reads.
ToolRun runToolThroughPipe(const TempDir& dir, std::vector<std::string> arguments) {
    const fs::path err = dir / "tool.err";
    int ends[2];
    // The exit code of an empty ToolRun is -1, so a test that expects a real one fails.
    if (pipe(ends) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end is first copied to descriptor 1 and then both originals are closed, which
    // leaves the child standard output as its only hold on the pipe.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = startTool(actions, std::move(arguments));
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end too, the read below would never come to the end of the
    // stream.
    close(ends[1]);
    ToolRun run;
    char buffer[4096];
    // The pipe is emptied before the wait for the child: a tool blocked on a full pipe would never
    // exit. A read interrupted by a signal is tried again, and any other error ends the loop.
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            run.out.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(ends[0]);
    run.exit_code = exitCodeOf(pid);
    run.err = readBytes(err);
    fs::remove(err);
    return run;
}

TEST(ReplaceFileTool, ReplacesInABig5FileAndReports) {
    TempDir dir;
    const fs::path file = dir / "big5.txt";
    const std::string before = readBytes(fs::path(REPLACE_TEST_DATA) / "big5-second-byte-5c-7c.txt");
    writeBytes(file, before);

    // 功 is A5 5C in Big5; its second byte must not be taken for a backslash.
    const ToolRun run = runTool(dir, {file.string(), "\xE5\x8A\x9F", "[\xE5\x8A\x9F]"});

    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "encoding: BIG5\ncount: 1\nlines: 1\n");
    EXPECT_EQ(run.err, "");
    std::string expected = before;
    // Only the first A5 5C is replaced, in keeping with the count of 1 above.
    expected.replace(expected.find("\xA5\x5C"), 2, "[\xA5\x5C]");
    EXPECT_EQ(readBytes(file), expected);
}

// uchardet alone names this file WINDOWS-1250.
TEST(ReplaceFileTool, ShortUtf8FileStaysUtf8) {
    TempDir dir;
    const fs::path file = dir / "f.txt";
    writeBytes(file, "Hello world, this is a test file.\nCaf\xC3\xA9\n");

    const ToolRun replaced = runTool(dir, {file.string(), "test", "r\xC3\xA9sum\xC3\xA9"});
    EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "encoding: UTF-8\ncount: 1\nlines: 1\n");
    EXPECT_EQ(readBytes(file), "Hello world, this is a r\xC3\xA9sum\xC3\xA9 file.\nCaf\xC3\xA9\n");

    const ToolRun found = runTool(dir, {file.string(), "Caf\xC3\xA9", "Th\xC3\xA9"});
    EXPECT_EQ(found.exit_code, 0) << found.err;
    EXPECT_EQ(found.out, "encoding: UTF-8\ncount: 1\nlines: 2\n");
    EXPECT_EQ(readBytes(file), "Hello world, this is a r\xC3\xA9sum\xC3\xA9 file.\nTh\xC3\xA9\n");
    EXPECT_EQ(listFolder(dir.path()), "f.txt\n");
}

// The user's locale is a hint for files too short for the detector, which
// alone names this one WINDOWS-1252.
TEST(ReplaceFileTool, ShortBig5FileReadAsBig5UnderATraditionalChineseLocale) {
    TempDir dir;
    const fs::path file = dir / "notes.txt";
    const std::string notes = "\xA8\x43\xB5\xA7\xB0\x4F\xBF\xFD SIZE \xA6\xEC";  // 每筆記錄 SIZE 位
    writeBytes(file, notes);

    // 記錄 -> 紀錄
    const std::vector<std::string> arguments{file.string(), "\xE8\xA8\x98\xE9\x8C\x84", "\xE7\xB4\x80\xE9\x8C\x84"};
    // Read as WINDOWS-1252 the bytes do not spell the two searched characters, so nothing is found
    // and the file stays as it was.
    const ToolRun unhinted = runTool(dir, arguments);
    EXPECT_EQ(unhinted.out, "encoding: WINDOWS-1252\ncount: 0\nlines: \n");
    EXPECT_EQ(readBytes(file), notes);

    // Only a probe: without the locale on this system, LC_ALL would give the tool no hint.
    if (!std::setlocale(LC_CTYPE, "zh_TW.UTF-8")) GTEST_SKIP() << "the locale zh_TW.UTF-8 is not generated";
    std::setlocale(LC_CTYPE, "C");
    // LC_ALL outranks LC_CTYPE and LANG, and it reaches the tool through environ. It is unset
    // right after the run so that it does not affect later ones.
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    const ToolRun hinted = runTool(dir, arguments);
    unsetenv("LC_ALL");
    EXPECT_EQ(hinted.exit_code, 0) << hinted.err;
    EXPECT_EQ(hinted.out, "encoding: BIG5\ncount: 1\nlines: 1\n");
    EXPECT_EQ(readBytes(file), "\xA8\x43\xB5\xA7\xAC\xF6\xBF\xFD SIZE \xA6\xEC");
}

TEST(ReplaceFileTool, NothingFoundLeavesTheFileAlone) {
    TempDir dir;
    const fs::path file = dir / "plain.txt";
    writeBytes(file, "a\r\nb\r\n");

    const ToolRun run = runTool(dir, {file.string(), "zzz", ""});

    EXPECT_EQ(run.exit_code, 0) << run.err;
    // With no match the list of lines is empty, but the space after the colon remains.
    EXPECT_EQ(run.out, "encoding: ASCII\ncount: 0\nlines: \n");
    EXPECT_EQ(readBytes(file), "a\r\nb\r\n");
}

// A report of many pieces reaches a file and a pipe whole, byte for byte.
TEST(ReplaceFileTool, ALongReportComesWholeToAFileAndThroughAPipe) {
    TempDir dir;
    const fs::path file = dir / "many.txt";
    const int lines = 200'000;
    std::string before;
    std::string after;
    // The list of 1 to 200000 takes 1,288,894 bytes with its spaces, far more than a pipe holds at
    // once by default on Linux.
    std::string expected = "encoding: ASCII\ncount: " + std::to_string(lines) + "\nlines: ";
    for (int line = 1; line <= lines; ++line) {
        before += "a fox\n";
        after += "a FOX\n";
        if (line > 1) expected += ' ';
        expected += std::to_string(line);
    }
    expected += '\n';

    const std::vector<std::string> arguments{file.string(), "fox", "FOX"};
    const auto check = [&](const ToolRun& reported) {
        EXPECT_EQ(reported.exit_code, 0) << reported.err;
        EXPECT_EQ(reported.out.size(), expected.size());
        // A failing EXPECT_EQ would print both texts, each over a megabyte.
        EXPECT_TRUE(reported.out == expected) << "the report differs";
        EXPECT_EQ(reported.err, "");
        EXPECT_EQ(readBytes(file), after);
    };
    writeBytes(file, before);
    check(runTool(dir, arguments));
    // The first run left no "fox" in the file, so it is written afresh.
    writeBytes(file, before);
    check(runToolThroughPipe(dir, arguments));
}

TEST(ReplaceFileTool, FailuresGoToStandardErrorWithTheirExitCode) {
    TempDir dir;
    const fs::path missing = dir / "missing.txt";
    const ToolRun failed = runTool(dir, {missing.string(), "a", "b"});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find(missing.string()), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("No such file or directory"), std::string::npos) << failed.err;

    // E9 is é in Latin-1, an encoding with no place for U+4E2D. The error must name the line and
    // the character, and the file must keep its bytes.
    const ToolRun unencodable = [&] {
        writeBytes(dir / "latin1.txt", "caf\xE9\n");
        return runTool(dir, {(dir / "latin1.txt").string(), "caf", "\xE4\xB8\xAD"});
    }();
    EXPECT_EQ(unencodable.exit_code, 1);
    EXPECT_NE(unencodable.err.find("line 1: U+4E2D"), std::string::npos) << unencodable.err;
    EXPECT_EQ(readBytes(dir / "latin1.txt"), "caf\xE9\n");

    // Too few arguments and an empty search text are both wrong usage, with exit code 2 instead of
    // 1.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"only-a-file"},
                                                  std::vector<std::string>{(dir / "x").string(), "", "b"}}) {
        const ToolRun usage = runTool(dir, wrong);
        EXPECT_EQ(usage.exit_code, 2);
        EXPECT_NE(usage.err.find("usage: replace-file FILE SEARCH REPLACEMENT"), std::string::npos) << usage.err;
    }
    // A report that cannot be written is a failure too.
    writeBytes(dir / "latin1.txt", "abc\n");
    // Every write to /dev/full fails with ENOSPC, so the tool can start normally and fail only
    // when it reports.
    const ToolRun unreported = runTool(dir, {(dir / "latin1.txt").string(), "abc", "Z"}, "/dev/full");
    EXPECT_EQ(unreported.exit_code, 1);
    EXPECT_NE(unreported.err.find("standard output"), std::string::npos) << unreported.err;
    EXPECT_NE(unreported.err.find(std::strerror(ENOSPC)), std::string::npos) << unreported.err;

    EXPECT_EQ(listFolder(dir.path()), "latin1.txt\n");
}

}  // namespace
