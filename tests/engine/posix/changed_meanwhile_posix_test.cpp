/*
 * Changes the mode, owner, extended attributes or access list of a file and hands each change to
 * one parameterized test. An entry pairs the call that makes the change with a check that reads
 * the same metadata back, and expectChangeKept receives the whole entry.
 */
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "changed_meanwhile.h"
#include "child_process.h"
#include "file_status.h"

namespace {

namespace fs = std::filesystem;

// A size of 0 asks only for the value's length, so an attribute with an empty value gives 0 and
// still counts as present.
bool hasAttribute(const fs::path& file, const char* name) { return ::getxattr(file.c_str(), name, nullptr, 0) >= 0; }

// Changes that move neither the size nor the modification time: the rename
// of a new file, or the former content put back, would undo them.
const Change metadata_changes[] = {
    {"chmod 600", [](const TempDir& dir) { ASSERT_EQ(::chmod((dir / "a.txt").c_str(), 0600), 0); }, "a.txt\n",
     former_text, [](const TempDir& dir) { EXPECT_EQ(statusOf(dir / "a.txt").st_mode & 07777, 0600u); }},
    {"chown nobody",
     [](const TempDir& dir) { ASSERT_EQ(::chown((dir / "a.txt").c_str(), nobody, nobody), 0); }, "a.txt\n",
     former_text, [](const TempDir& dir) { EXPECT_EQ(statusOf(dir / "a.txt").st_uid, nobody); }},
    {"an extended attribute added",
     [](const TempDir& dir) {
         ASSERT_EQ(::setxattr((dir / "a.txt").c_str(), "user.note", "kept", 4, 0), 0);
     },
     "a.txt\n", former_text,
     [](const TempDir& dir) { EXPECT_TRUE(hasAttribute(dir / "a.txt", "user.note")); }},
    {"an access list entry that restricts",
     [](const TempDir& dir) {
         // An entry for a named user does not fit in the mode bits, so the access list is stored
         // as system.posix_acl_access, which the check below looks for.
         const std::string command = "setfacl -m u:65534:- '" + (dir / "a.txt").string() + "'";
         ASSERT_EQ(std::system(command.c_str()), 0);
     },
     "a.txt\n", former_text,
     [](const TempDir& dir) { EXPECT_TRUE(hasAttribute(dir / "a.txt", "system.posix_acl_access")); }},
};

class MetadataChangedMeanwhile : public testing::TestWithParam<Change> {};

TEST_P(MetadataChangedMeanwhile, TheFileKeepsWhatTheOtherProgramSet) { expectChangeKept(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Changes, MetadataChangedMeanwhile, testing::ValuesIn(metadata_changes), testNameOf);

}  // namespace
