#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/large_buffer.h"

// Every byte of a block is there to write and read back, blocks of 2 MiB and
// more start on a 2 MiB boundary, and giving them back frees what was taken.
TEST(LargeBuffer, BlocksAroundTheHugePageSize) {
    constexpr std::size_t huge_page = 2 * 1024 * 1024;
    for (const std::size_t bytes : {std::size_t{1}, huge_page - 1, huge_page, huge_page + 1, 5 * huge_page + 4095}) {
        SCOPED_TRACE(bytes);
        for (int round = 0; round < 3; ++round) {
            auto* const block = static_cast<unsigned char*>(allocateLarge(bytes));
            if (bytes >= huge_page) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % huge_page, 0u);
            }
            std::memset(block, 0xA5, bytes);
            EXPECT_EQ(block[0], 0xA5);
            EXPECT_EQ(block[bytes - 1], 0xA5);
            freeLarge(block, bytes);
        }
    }
}

TEST(LargeBuffer, FileTextGrowsAndKeepsItsContent) {
    FileText text;
    std::string expected;
    for (int i = 0; text.size() < 6 * 1024 * 1024; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        text += line;
        expected += line;
    }
    EXPECT_TRUE(std::string_view(text) == expected);
}
