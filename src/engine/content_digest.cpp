/*
 * Folds bytes into four running lanes, 32 at a time, and mixes the lanes into one number on
 * request. Input that does not fill a stripe waits in a buffer, so how the bytes were split
 * between calls has no effect on the result. Asking for the result works on a copy, which leaves
 * the running state as it was.
 */
#include "engine/content_digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Odd, so multiplying modulo 2^64 loses nothing; an even factor would drop the top bit.
constexpr std::uint64_t lane_multiplier = 0x9E3779B97F4A7C15;

// Reads in the machine's byte order, so digests compare only between machines of the same order.
std::uint64_t wordAt(const char* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Spreads every bit of `value` over the whole word.
std::uint64_t finalMix(std::uint64_t value) noexcept {
    value ^= value >> 31;
    value *= 0x7FB5D329728EA185;
    value ^= value >> 27;
    value *= 0x81DADEF4BC2DD44D;
    return value ^ (value >> 33);
}

}  // namespace

void ContentDigest::addStripe(const char* stripe) noexcept {
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        lanes_[lane] = std::rotl(lanes_[lane] ^ wordAt(stripe + 8 * lane), 29) * lane_multiplier;
    }
}

void ContentDigest::add(std::string_view bytes) noexcept {
    length_ += bytes.size();
    if (pending_size_ > 0) {
        // With 20 bytes waiting and 50 added, 12 complete the stripe, 32 go straight from the
        // input and 6 wait.
        const std::size_t taken = std::min(bytes.size(), stripe_size - pending_size_);
        std::memcpy(pending_.data() + pending_size_, bytes.data(), taken);
        pending_size_ += taken;
        bytes.remove_prefix(taken);
        if (pending_size_ < stripe_size) return;
        addStripe(pending_.data());
        pending_size_ = 0;
    }
    while (bytes.size() >= stripe_size) {
        addStripe(bytes.data());
        bytes.remove_prefix(stripe_size);
    }
    std::memcpy(pending_.data(), bytes.data(), bytes.size());
    pending_size_ = bytes.size();
}

std::uint64_t ContentDigest::value() const noexcept {
    ContentDigest last = *this;
    if (last.pending_size_ > 0) {
        std::memset(last.pending_.data() + last.pending_size_, 0, stripe_size - last.pending_size_);
        last.addStripe(last.pending_.data());
    }
    // The length tells a stripe of zeros from the padding of a shorter input.
    std::uint64_t digest = finalMix(length_);
    for (const std::uint64_t lane : last.lanes_) digest = finalMix(digest ^ lane) + lane_multiplier;
    return digest;
}
