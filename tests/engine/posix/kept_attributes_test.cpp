/*
 * Checks that replacing a file's content through SafeReplacement leaves its owner, mode and
 * extended attributes as they were. As root, the test makes the target with sharedFile, gives it
 * attributes with runOn and records its state. writeInChild then writes in a forked process, which
 * may first become nobody, and the parent compares the file with the record. The inode number
 * tells a rewrite in place from a new file under the same name. A separate test makes the producer
 * throw midway and expects the former content back.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "file_status.h"
#include "engine/file_error.h"
#include "engine/safe_replacement.h"
#include "test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Attributes = std::map<std::string, std::string>;

const std::string former = "former content\n";
const std::string replaced = "new content, longer than the former\n";

// Runs a command such as setfacl with the file's name appended.
void runOn(const fs::path& file, std::vector<std::string> command) {
    command.push_back(file.string());
    std::vector<char*> argv;
    // These pointers reach into the strings of command, so the file name has to be appended before
    // they are collected: a later push_back could move the strings.
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(command[0] + " failed");
}

// Runs in the test process, which is still root: trusted attributes are not listed for an
// unprivileged caller. The l variants read a symbolic link itself instead of its target.
Attributes attributesOf(const fs::path& file) {
    std::string names(64 * 1024, '\0');
    const ssize_t length = ::llistxattr(file.c_str(), names.data(), names.size());
    if (length < 0) throw std::runtime_error("cannot list the attributes of " + file.string());
    names.resize(static_cast<std::size_t>(length));
    Attributes attributes;
    for (std::size_t start = 0; start < names.size();) {
        // The list holds names that each end in a null byte. With "user.note" first, name takes 9
        // characters and start moves from 0 to 10, where the next name begins.
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        std::string value(64 * 1024, '\0');
        const ssize_t size = ::lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0) throw std::runtime_error("cannot read " + name + " of " + file.string());
        value.resize(static_cast<std::size_t>(size));
        attributes[name] = value;
    }
    return attributes;
}

// Writes `produce` into `file` in a child, as nobody when asked: 0 when written,
// 1 when privileges stayed, 2 on a FileError, 98 on any other exception.
int writeInChild(const fs::path& file, bool as_nobody, const SafeReplacement::Producer& produce) {
    // Giving up root cannot be undone, so it happens in the child, and the parent keeps the rights
    // it needs to inspect the file afterwards.
    return exitCodeInChild([&] {
        if (as_nobody && !becomeNobody()) return 1;
        try {
            SafeReplacement(file, std::nullopt).write(produce);
        } catch (const FileError& error) {
            // Only the exit code reaches the parent, so the reason is printed here.
            std::fprintf(stderr, "%s\n", error.what());
            return 2;
        }
        return 0;
    });
}

// A folder anyone may write in, holding target.txt with the given owner and mode.
fs::path sharedFile(const TempDir& dir, uid_t owner, mode_t mode) {
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    // The modes are set explicitly because the umask may have narrowed them at creation. Nobody
    // needs search permission on the outer folder to reach the file, and write permission on the
    // inner one to create a new file beside it.
    if (::chmod(dir.path().c_str(), 0755) != 0 || ::chmod(folder.c_str(), 0777) != 0) {
        throw std::runtime_error("cannot open " + folder.string() + " to all");
    }
    const fs::path file = folder / "target.txt";
    writeBytes(file, former);
    // The owner comes first, since chown may clear set-user-ID and set-group-ID bits that chmod
    // has set.
    if (::chown(file.c_str(), owner, owner) != 0 || ::chmod(file.c_str(), mode) != 0) {
        throw std::runtime_error("cannot set the owner and mode of " + file.string());
    }
    return file;
}

const std::vector<std::string> colleague_acl = {"setfacl", "-m", "u:1:rw"};
const std::vector<std::string> nobody_acl = {"setfacl", "-m", "u:65534:rw"};
const std::vector<std::string> user_note = {"setfattr", "-n", "user.note", "-v", "keep"};
// Only root may set security and trusted attributes.
const std::vector<std::string> security_note = {"setfattr", "-n", "security.note", "-v", "label"};
const std::vector<std::string> trusted_note = {"setfattr", "-n", "trusted.note", "-v", "root only"};

struct AttributeCase {
    const char* name;
    uid_t owner;
    mode_t mode;
    std::vector<std::vector<std::string>> set_up;  // run by root on the file
    std::vector<std::string> attributes;           // that the set-up gives it
    bool by_nobody;                                // else by root
    bool in_place;                                 // else a new file renamed over it
};

// The in-place cases are those where nobody cannot make an equal new file: it can neither give a
// file to root nor set a security attribute. It may still write to the existing file, through mode
// 0666, the access list entry or its own ownership.
const AttributeCase attribute_cases[] = {
    {"acl_entry", nobody, 0640, {colleague_acl}, {"system.posix_acl_access"}, true, false},
    {"user_attribute", nobody, 0640, {user_note}, {"user.note"}, true, false},
    {"acl_and_user_attribute_by_root", nobody, 0640, {colleague_acl, user_note},
     {"system.posix_acl_access", "user.note"}, false, false},
    {"trusted_attribute_by_root", nobody, 0644, {trusted_note}, {"trusted.note"}, false, false},
    {"another_users_file", 0, 0666, {}, {}, true, true},
    {"another_users_file_shared_by_acl", 0, 0644, {nobody_acl, user_note},
     {"system.posix_acl_access", "user.note"}, true, true},
    {"attribute_the_new_file_refuses", nobody, 0644, {security_note, user_note}, {"security.note", "user.note"},
     true, true},
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class KeptAttributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(KeptAttributes, RewriteKeepsOwnerModeAndEveryAttribute) {
    const AttributeCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "setting up files of other users needs root";
    TempDir dir;
    const fs::path file = sharedFile(dir, c.owner, c.mode);
    for (const auto& command : c.set_up) runOn(file, command);
    const Attributes attributes = attributesOf(file);
    // Without this, a set-up that left no attribute would let the later comparison pass on two
    // empty maps.
    for (const std::string& name : c.attributes) ASSERT_EQ(attributes.count(name), 1u) << name;
    // Taken after the set-up, because an access list shows its mask in the group bits: mode 0640
    // with u:1:rw added reads as 0660.
    const struct stat before = statusOf(file);

    const int code = writeInChild(file, c.by_nobody, [](const SafeReplacement::Sink& sink) { sink(replaced); });

    EXPECT_EQ(code, 0);
    const struct stat after = statusOf(file);
    EXPECT_EQ(readBytes(file), replaced);
    EXPECT_EQ(attributesOf(file), attributes);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Comparing two booleans checks both ways: a case fails if the inode changed when it should
    // have stayed, or stayed when it should have changed.
    EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
    EXPECT_EQ(listFolder(file.parent_path()), "target.txt\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptAttributes, testing::ValuesIn(attribute_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rewrite in place that a refused attribute leads to still puts the former
// content back when the write fails.
TEST(KeptAttributes, FailedRewriteInPlaceLeavesFileAndAttributes) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up files of other users needs root";
    TempDir dir;
    const fs::path file = sharedFile(dir, nobody, 0644);
    runOn(file, security_note);
    const Attributes attributes = attributesOf(file);

    // The first run of the producer completes and the second throws after its first half. Were it
    // run only once, the child would return 0 and the check for 98 would fail.
    const int code = writeInChild(file, true, [runs = 0](const SafeReplacement::Sink& sink) mutable {
        sink("new first half\n");
        if (++runs == 2) throw std::runtime_error("interrupted");
        sink("new second half\n");
    });

    // The producer's exception is no FileError, so writeInChild lets it through and
    // exitCodeInChild turns it into 98.
    EXPECT_EQ(code, 98);
    EXPECT_EQ(readBytes(file), former);
    EXPECT_EQ(attributesOf(file), attributes);
    EXPECT_EQ(listFolder(file.parent_path()), "target.txt\n");
}

}  // namespace
