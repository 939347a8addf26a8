#include "engine/leftover_name.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const FileVersion owner{.device = 0x803, .file_id = 0x1a2b};

// The name of a file, whatever the system's units: UTF-8 here, UTF-16 on Windows.
fs::path::string_type units(const std::u8string& name) { return fs::path(name).native(); }

TEST(LeftoverName, IsFoundByTheOwnersIdentityAloneWhateverTheNameBeforeIt) {
    struct Case {
        fs::path name;
        bool owned;
    };
    const Case cases[] = {
        {".a.txt.backup-803-1a2b-Xy12ab", true},
        {u8".其他名字.txt.backup-803-1a2b-xy12ab", true},  // another name of the file
        {".A.TXT.BACKUP-803-1A2B-XY12AB", true},         // as a case-blind file system may show it
        {".a.txt.backup-803-1a2c-Xy12ab", false},        // another file
        {".a.txt.backup-804-1a2b-Xy12ab", false},        // another device
        {".a.txt.backup-1803-1a2b-Xy12ab", false},
        {".a.txt.new-803-1a2b-Xy12ab", false},           // another kind
        {".a.txt.backup-803-1a2b-Xy12a", false},         // suffix too short
        {".a.txt.backup-803-1a2b-Xy12a.", false},
        {"a.txt.backup-803-1a2b-Xy12ab", false},         // not hidden
        {".backup-803-1a2b-Xy12ab", false},               // no name before it
        {".a.txt.backup-Xy12ab", false},                 // an older run's, without identity
    };
    for (const Case& c : cases) EXPECT_EQ(isLeftoverOf(c.name, "backup", owner), c.owned) << c.name;

    const fs::path stem = leftoverStem("folder/a.txt", "backup", owner);
    EXPECT_EQ(stem, ".a.txt.backup-803-1a2b-");
    EXPECT_TRUE(isLeftoverOf(stem.native() + units(u8"abc123"), "backup", owner));
    const FileVersion wide_id{.device = 1, .file_id = 2, .file_id_high = 3};
    EXPECT_EQ(fs::path(leftoverStem("a.txt", "new", wide_id)), ".a.txt.new-1-30000000000000002-");
}

// A name is cut where a character begins: never within a UTF-8 sequence,
// never between the halves of a surrogate pair, whatever the length.
TEST(LeftoverName, ANameIsCutOnACharacterBoundary) {
    const fs::path::string_type name = units(u8"ab中𝄞cd");  // 2 + one BMP + one astral character
    const fs::path::string_type whole_prefixes[] = {units(u8""), units(u8"a"), units(u8"ab"), units(u8"ab中"),
                                                    units(u8"ab中𝄞"), units(u8"ab中𝄞c"), name};
    for (std::size_t length = 0; length <= name.size() + 1; ++length) {
        const fs::path::string_type cut = cutOnCharacter(name, length);
        EXPECT_LE(cut.size(), length);
        EXPECT_TRUE(std::find(std::begin(whole_prefixes), std::end(whole_prefixes), cut) != std::end(whole_prefixes))
            << length;
        // The longest such prefix.
        if (length < name.size()) {
            EXPECT_GT(cutOnCharacter(name, length + 4).size(), cut.size()) << length;
        }
    }
}

}  // namespace
