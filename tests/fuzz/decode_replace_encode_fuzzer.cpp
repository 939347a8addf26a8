// Decode, split, replace, encode and decode again, checking each step against
// a plain reimplementation. Input: the file's bytes, with the choices taken
// from its tail, so that the text fixtures serve as seeds.
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/encoding_name.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"

namespace {

namespace fs = std::filesystem;

// The abort is what makes libFuzzer report the input as a crash and keep it. The detail is printed
// with an explicit length because a string_view need not end in a zero byte.
[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Printable ASCII stays as it is and other bytes become \xHH, so "a\n" shows as a\x0A. The
// backslash is escaped too, which keeps a real one apart from the start of an escape.
std::string escaped(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            shown += c;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            shown += code;
        }
    }
    return shown;
}

void check(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

// One file in a folder of its own, for the whole run.
class Workspace {
public:
    // mkdtemp fills in the X's inside `pattern` itself, so the string holds the folder's real name
    // only after the call. The file does not exist until the first put().
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "replace-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fail("mkdtemp");
        folder_ = pattern;
        file_ = folder_ / "input.txt";
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor. An abort
    // runs no destructors, so after a broken invariant the folder stays behind with the file in
    // it.
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& file() const { return file_; }

    // Truncates what the previous input left, so nothing of it shows behind shorter bytes. A
    // partial write counts as a failure, since the later checks compare the file with the whole
    // input.
    void put(std::string_view bytes) const {
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("put");
        ::close(fd);
    }
    // A failed open gives -1, on which read fails too, so the result is then an empty string.
    std::string bytes() const {
        std::string content;
        const int fd = ::open(file_.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, got);
        ::close(fd);
        return content;
    }
    // Nothing may be left beside the file.
    bool alone() const {
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++entries;
        return entries == 1;
    }

private:
    fs::path folder_;
    fs::path file_;
};

// Follows the bit layout by hand, without iconv. E8 A8 B1 starts with the value 8, becomes 0x228
// and then 0x8A31 as six bits are added from each following byte.
bool strictUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned lead = byte(i);
        std::size_t length;
        char32_t value;
        if (lead < 0x80) { ++i; continue; }
        if (lead >= 0xC2 && lead <= 0xDF) { length = 2; value = lead & 0x1F; }
        else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0F; }
        else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07; }
        else return false;
        // Tested before the loop reads on, so a sequence cut off by the end of the text is refused
        // and never indexed past it.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            value = (value << 6) | (byte(i + k) & 0x3F);
        }
        // Refuses values spelled longer than needed: E0 80 80 passes the lead and continuation
        // tests but gives 0, below the 0x800 that three bytes start from. Surrogates (ED A0 80 is
        // U+D800) and values above U+10FFFF (F4 90 80 80) fail here too.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// `bytes` decoded in one call and ended, from the initial state; none when iconv fails.
std::optional<std::string> iconvDecode(iconv_t cd, std::string bytes) {
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Four bytes are the most that UTF-8 needs for a character, and the 16 leave room when the
    // input is tiny. Should it still not suffice, iconv fails with E2BIG and the result is none.
    std::string text(bytes.size() * 4 + 16, '\0');
    char* in = bytes.data();
    std::size_t in_left = bytes.size();
    char* out = text.data();
    std::size_t out_left = text.size();
    // The second call, without input, writes out what the decoder still holds back, such as a
    // letter kept in case a combining mark follows. Without it the end of the text could be
    // missing.
    const bool done = ::iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
                      ::iconv(cd, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
    if (!done) return std::nullopt;
    text.resize(text.size() - out_left);
    return text;
}

// Each byte alone is one code point or none: a single-byte encoding, which is
// read one byte to one character, though glibc's decoder would join a letter
// and the marks after it (WINDOWS-1255, WINDOWS-1258).
bool singleByte(iconv_t cd) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::optional<std::string> alone = iconvDecode(cd, std::string(1, static_cast<char>(byte)));
        // EILSEQ marks a byte the encoding leaves unassigned, which a single-byte encoding may
        // have. Another error, such as EINVAL for half a UTF-16 unit, means the byte needs
        // company. errno comes from inside iconvDecode, so no other call belongs between the two.
        if (!alone && errno != EILSEQ) return false;
        // Code points are counted as the bytes that are not UTF-8 continuation bytes. A byte that
        // gives no character, like a shift code, counts 0 and also rules the encoding out.
        const auto code_points = alone ? std::count_if(alone->begin(), alone->end(),
                                                       [](char c) { return (c & 0xC0) != 0x80; })
                                       : 1;
        if (code_points != 1) return false;
    }
    return true;
}

// The whole file decoded (in one call, or a byte at a time in a single-byte
// encoding), then every CR LF and lone CR made an LF.
std::optional<std::string> naiveDecode(const std::string& bytes, const std::string& encoding) {
    std::string text;
    if (encoding == "UTF-8") {
        if (!strictUtf8(bytes)) return std::nullopt;
        text = bytes;
    } else {
        const iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
        // A name that iconv does not know ends the run; returned as none, it would pass for
        // undecodable bytes.
        if (cd == reinterpret_cast<iconv_t>(-1)) fail("iconv_open", encoding);
        std::optional<std::string> decoded;
        if (singleByte(cd)) {
            // Starts from an empty string, so that an empty file decodes to empty text and not to
            // none.
            decoded.emplace();
            for (const char byte : bytes) {
                const std::optional<std::string> alone = iconvDecode(cd, std::string(1, byte));
                if (!alone) {
                    decoded.reset();
                    break;
                }
                *decoded += *alone;
            }
        } else {
            decoded = iconvDecode(cd, bytes);
        }
        ::iconv_close(cd);
        if (!decoded) return std::nullopt;
        text = std::move(*decoded);
    }
    // Done on the decoded text, since in UTF-16 a 0D byte may be half of another character.
    // "a\r\n\rb" becomes "a\n\nb": the first CR takes the LF after it along, the second stands
    // alone.
    std::string normalised;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            normalised += text[i];
        } else {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return normalised;
}

// The whole text encoded in one call, strictly.
std::optional<std::string> naiveEncode(std::string text, const std::string& encoding) {
    if (encoding == "UTF-8") return text;
    const iconv_t cd = ::iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) fail("iconv_open", encoding);
    std::string bytes(text.size() * 4 + 16, '\0');
    char* in = text.data();
    std::size_t in_left = text.size();
    char* out = bytes.data();
    std::size_t out_left = bytes.size();
    // The closing call writes the sequence that returns a stateful encoding such as ISO-2022-JP to
    // its initial state. Without it the bytes would lack their end.
    const bool done = ::iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
                      ::iconv(cd, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (!done) return std::nullopt;
    bytes.resize(bytes.size() - out_left);
    return bytes;
}

// How many of U+E0000..U+E007F, which glibc drops from most encodings without an error.
std::size_t tagCharacters(std::string_view text) {
    // In UTF-8 the range runs from F3 A0 80 80 to F3 A0 81 BF, so the third byte decides. The text
    // must be valid UTF-8: F3 is then always a lead byte with three more behind it, and substr
    // stays in range.
    std::size_t count = 0;
    for (std::size_t at = text.find('\xF3'); at != std::string_view::npos; at = text.find('\xF3', at + 1)) {
        if (text.substr(at + 1, 1) == "\xA0" && (text.substr(at + 2, 1) == "\x80" || text.substr(at + 2, 1) == "\x81"))
            ++count;
    }
    return count;
}

// Copies the text, so the result still shows the old lines after replaceInLines has changed the
// list.
std::vector<std::string> elements(const LineList& lines) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < lines.size(); ++i) all.emplace_back(lines[i]);
    return all;
}

void checkShape(const LineList& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Has to come first: for an empty line size() - 1 wraps round to npos, and the LF tests
        // below would take a missing LF for one at the end.
        check(!line.empty(), "an element read from a file is empty");
        check(line.find('\r') == std::string_view::npos, "CR left in an element", line);
        const std::size_t lf = line.find('\n');
        if (i + 1 < lines.size()) {
            // find gives the first LF, so finding it at the last position proves both that there
            // is one and that there is no other.
            check(lf == line.size() - 1, "element without exactly one LF at its end", line);
        } else {
            check(lf == std::string_view::npos || lf == line.size() - 1, "last element has an inner LF", line);
        }
        joined += line;
    }
    check(joined == lines.joined(), "joined() differs from the elements");
}

// Matches do not overlap: "aa" is found once in "aaa" and twice in "aaaa". `search` must not be
// empty, or the position would never move on.
std::size_t naiveCount(std::string_view line, std::string_view search) {
    std::size_t count = 0;
    for (std::size_t at = line.find(search); at != std::string_view::npos; at = line.find(search, at + search.size()))
        ++count;
    return count;
}

// `from` is the first byte not yet copied, and the search resumes there in the old line, so a
// replacement that contains the search text is not replaced again.
std::string naiveReplace(std::string_view line, std::string_view search, std::string_view replacement) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = line.find(search); at != std::string_view::npos; at = line.find(search, from)) {
        result.append(line.substr(from, at - from)).append(replacement);
        from = at + search.size();
    }
    result.append(line.substr(from));
    // A touched line left with only spaces and its LF is emptied: in "  \n" the first and last
    // non-space are both the LF at 2. A tab keeps the line, and so does a missing LF, as " " alone
    // has no non-space at all.
    const std::size_t first = result.find_first_not_of(' ');
    const std::size_t last = result.find_last_not_of(' ');
    const bool only_blanks_and_lf = first != std::string::npos && first == last && result[first] == '\n';
    return only_blanks_and_lf ? std::string() : result;
}

// Emptied lines keep their place in the list, so `before` and `after` can be compared index by
// index.
void checkReplacement(const std::vector<std::string>& before, const LineList& after, const LineReplacement& result,
                      std::string_view search, std::string_view replacement) {
    check(after.size() == before.size(), "the number of elements changed");
    check((result.count == 0) == result.line_number.empty(), "count and line numbers disagree");
    std::uint64_t total = 0;
    std::vector<std::string> touched;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::size_t count = naiveCount(before[i], search);
        total += count;
        if (count == 0) {
            check(after[i] == before[i], "an untouched line changed", before[i]);
        } else {
            // Line numbers are decimal text counted from 1, and a line is listed once however many
            // matches it holds.
            touched.push_back(std::to_string(i + 1));
            check(after[i] == naiveReplace(before[i], search, replacement), "a touched line is wrong", before[i]);
        }
    }
    check(result.count == total, "count differs from a plain count");
    check(result.line_number == touched, "line numbers differ from a plain search");
}

// Texts as the window gives them: valid UTF-8, one line, some of it of the file.
const char* const pieces[] = {"a", "b", " ", "\x1A", "\t", "\xE8\xA8\xB1", "\xE5\x8A\x9F", "\xC3\xA9",
                              "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\\", "|", "\xE3\x80\x80", "\xC2\xA0",
                              "\xF3\xA0\x81\x81", "\xEF\xBB\xBF"};

// The range includes both ends, so the text may be empty, and the last index is the size less one.
// Joining whole characters keeps the result valid UTF-8.
std::string pieceText(FuzzedDataProvider& data, std::size_t most) {
    std::string text;
    const std::size_t count = data.ConsumeIntegralInRange<std::size_t>(0, most);
    for (std::size_t i = 0; i < count; ++i) text += pieces[data.ConsumeIntegralInRange<std::size_t>(0, std::size(pieces) - 1)];
    return text;
}

// A piece of one line of the text, cut at character boundaries.
struct ExcerptChoice {
    // Raw numbers from the input, which excerpt() fits to the text. `length` is in bytes and may
    // grow to reach the end of a character.
    std::size_t line;
    std::size_t begin;
    std::size_t length;
};

std::string excerpt(const LineList& lines, const ExcerptChoice& choice) {
    if (lines.empty()) return {};
    std::string_view line = lines[choice.line % lines.size()];
    // The LF goes, so the search text lies within one line.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const auto boundary = [&](std::size_t at) {
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
        return at;
    };
    // The + 1 allows a start at the line's end, which gives an empty excerpt, and avoids a
    // remainder by zero when only an LF was there. In E8 A8 B1 61, begin 1 moves on to 3; from
    // begin 0, length 1 stretches to the whole three-byte character.
    const std::size_t begin = boundary(choice.begin % (line.size() + 1));
    const std::size_t end = boundary(std::min(line.size(), begin + choice.length));
    return std::string(line.substr(begin, end - begin));
}

// Chosen by index: reordering or adding names changes what saved inputs mean.
const char* const encodings[] = {"UTF-8",      "ASCII",        "UTF-16",     "UTF-16LE",    "UTF-32",
                                 "BIG5",       "GB18030",      "SHIFT_JIS",  "EUC-KR",      "WINDOWS-1252",
                                 "ISO-8859-1", "EUC-TW",       "ISO-2022-JP", "ISO-2022-KR", "CP1255",
                                 "WINDOWS-1258"};

}  // namespace

// Drives one input through getContent, replaceInLines, writeFile and getContent again, setting
// each result against the naive functions above. Returning 0 early means that the input ends there
// with no rule broken.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workspace workspace;
    FuzzedDataProvider provider(data, size);
    // With 16 names, 0 to 15 pick one, 16 asks getCoding and 17 leaves the encoding absent.
    const std::size_t choice = provider.ConsumeIntegralInRange<std::size_t>(0, std::size(encodings) + 1);
    const bool search_from_text = provider.ConsumeBool();
    const std::string chosen_search = pieceText(provider, 3);
    const std::string replacement = pieceText(provider, 3);
    ExcerptChoice excerpt_choice{};
    excerpt_choice.line = provider.ConsumeIntegral<std::uint16_t>();
    excerpt_choice.begin = provider.ConsumeIntegral<std::uint16_t>();
    excerpt_choice.length = provider.ConsumeIntegralInRange<std::size_t>(1, 12);
    // Takes all that is left, so a new choice has to be drawn before this line.
    const std::string bytes = provider.ConsumeRemainingBytesAsString();
    workspace.put(bytes);

    std::optional<std::string> coding;
    try {
        if (choice < std::size(encodings)) {
            coding = encodings[choice];
        } else if (choice == std::size(encodings)) {
            coding = getCoding(workspace.file());
        }  // else: absent, the locale's encoding
    } catch (const FileError&) {
        return 0;
    }
    // Four bytes hold the longest byte-order mark, that of UTF-32. The naive functions take the
    // name found here, so both sides work in the same byte order.
    const std::string encoding = converterEncoding(coding, std::string_view(bytes).substr(0, 4));

    std::optional<std::string> expected = naiveDecode(bytes, encoding);
    // Text named ASCII that switches to a multi-byte character set (ESC $) is
    // not ASCII text: it is refused.
    if (namesAscii(coding) && bytes.find("\x1B$") != std::string::npos) expected.reset();
    // A U+FEFF that starts the text is the byte-order mark, outside the lines.
    const std::string_view mark = "\xEF\xBB\xBF";
    const bool marked = expected && expected->starts_with(mark);
    if (marked) expected->erase(0, mark.size());
    LineList lines;
    try {
        lines = getContent(workspace.file(), coding);
    } catch (const FileError& error) {
        // Any failure is accepted as long as the plain decode refuses the bytes too.
        check(!expected, "getContent failed where a whole decode succeeds", error.what());
        return 0;
    }
    check(expected.has_value(), "getContent read what a whole decode refuses", encoding);
    checkShape(lines);
    check(lines.joined() == *expected, "the elements do not join to the decoded text", encoding);
    check(lines.hasByteOrderMark() == marked, "the byte-order mark is not told apart from the lines", encoding);

    const std::string search = search_from_text ? excerpt(lines, excerpt_choice) : chosen_search;
    // An empty search is in every line without end, and naiveCount would not return.
    if (search.empty()) return 0;

    // Taken before the next line, which changes `lines` in place.
    const std::vector<std::string> before = elements(lines);
    const LineReplacement result = replaceInLines(lines, search, replacement);
    checkReplacement(before, lines, result, search, replacement);
    if (result.count == 0) return 0;
    // The detector names a file UTF-16 or UTF-32 only when it starts with a
    // byte-order mark; without one the byte order could change with the text.
    const std::string_view head = std::string_view(bytes).substr(0, 4);
    // An absent coding equals neither name and goes on. The UTF-32 marks are given with their
    // length, as they contain zero bytes.
    if ((coding == "UTF-16" && !head.starts_with("\xFF\xFE") && !head.starts_with("\xFE\xFF")) ||
        (coding == "UTF-32" && head != std::string_view("\xFF\xFE\0\0", 4) &&
         head != std::string_view("\0\0\xFE\xFF", 4))) {
        return 0;
    }

    // The lines do not contain the mark, so it is put back in front for the comparison with the
    // file.
    const std::string new_text = (marked ? std::string(mark) : std::string()) + lines.joined();
    const std::optional<std::string> expected_bytes = naiveEncode(new_text, encoding);
    try {
        writeFile(workspace.file(), lines, coding);
    } catch (const FileError& error) {
        check(error.kind() == FileError::Kind::unencodable_character, "writeFile failed", error.what());
        // The exception for tag characters is needed because the plain encode drops them silently
        // and succeeds where writeFile may rightly refuse.
        check(!expected_bytes || tagCharacters(new_text) > 0, "writeFile refused what a whole encode takes",
              error.what());
        check(workspace.bytes() == bytes, "a failed write changed the file");
        check(workspace.alone(), "a failed write left a file behind");
        return 0;
    }
    check(workspace.alone(), "a write left a file behind");
    check(expected_bytes.has_value(), "writeFile wrote what a whole encode refuses", encoding);
    // The new text has bare LFs whatever line ends the input had, so equality also demands that
    // writeFile puts LF here.
    check(workspace.bytes() == *expected_bytes, "the written bytes differ from a whole encode", encoding);
    const std::optional<std::string> written_text = naiveDecode(*expected_bytes, encoding);
    check(tagCharacters(new_text) == 0 || (written_text && tagCharacters(*written_text) == tagCharacters(new_text)),
          "a tag character was written as something else", encoding);

    // Some encodings read a written character back as another (glibc's
    // Shift_JIS reads the 0x5C it writes for '\\' as U+00A5; its
    // WINDOWS-1258 writes a letter it lacks as a letter and a mark); there the
    // bytes suffice.
    if (written_text != new_text) return 0;
    // A replacement may join ESC and $ in text named ASCII: written as asked,
    // and refused when read again, as any such file is.
    if (namesAscii(coding) && new_text.find("\x1B$") != std::string::npos) return 0;
    // Emptied elements leave no bytes in the file and cannot be read back: after "" and "b\n" only
    // "b\n" returns.
    std::vector<std::string> written;
    for (const std::string& element : elements(lines)) {
        if (!element.empty()) written.push_back(element);
    }
    // A U+FEFF that the replacement put at the very start is read back as the mark.
    const bool marked_now = new_text.starts_with(mark);
    // The text starts with the mark, so there is a first element and it begins with those three
    // bytes. If it held nothing else it goes altogether, since reading gives no empty elements.
    if (marked_now && !marked) {
        written.front().erase(0, mark.size());
        if (written.front().empty()) written.erase(written.begin());
    }
    try {
        const LineList read_lines = getContent(workspace.file(), coding);
        check(read_lines.hasByteOrderMark() == marked_now, "the byte-order mark reads back differently", encoding);
        const std::vector<std::string> read_back = elements(read_lines);
        // Compared element by element, which also catches lines split at other places though their
        // joined text is equal.
        if (read_back != written) {
            std::string shown;
            for (const auto& list : {written, read_back}) {
                for (const std::string& element : list) shown += escaped(element) + " ";
                shown += "| ";
            }
            fail("the rewritten file reads back differently", encoding + ": " + shown);
        }
    } catch (const FileError& error) {
        fail("the rewritten file cannot be read", error.what());
    }
    return 0;
}
