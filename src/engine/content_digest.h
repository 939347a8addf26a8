#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A 64-bit digest of a file's bytes, fed in pieces of any size, that tells
// whether a file still holds the bytes read: not proof against a forger, but
// fast enough to go through hundreds of MB beside the read. Four lanes take
// the 8-byte words of each 32-byte stripe in turn; each step is a bijection
// of its lane for a given word, so two inputs of one length that differ in a
// single word always leave different lanes.
class ContentDigest {
public:
    void add(std::string_view bytes) noexcept;
    // Of all the bytes added so far; more may follow.
    std::uint64_t value() const noexcept;

private:
    static constexpr std::size_t stripe_size = 32;
    void addStripe(const char* stripe) noexcept;

    std::array<std::uint64_t, 4> lanes_ = {0x243F6A8885A308D3, 0x13198A2E03707344, 0xA4093822299F31D0,
                                           0x082EFA98EC4E6C89};
    std::array<char, stripe_size> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t length_ = 0;
};
