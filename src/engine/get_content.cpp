#include <string>
#include <string_view>

#include "engine/encoding_name.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/input_file.h"
#include "engine/line_ends.h"
#include "engine/read_text.h"
#include "engine/utf8_validation.h"

namespace {

// Seven-bit text that switches to a multi-byte character set with ESC $ (as
// ISO-2022-CN does, which the detector does not know) is named ASCII, yet its
// bytes there are halves of characters: a replacement would change one half.
// Other escapes, such as a terminal's colours (ESC [), are ASCII text.
void refuseCharacterSetSwitch(const InputFile& file, const std::string& coding, std::string_view text) {
    const std::size_t offset = text.find("\x1B$");
    if (offset == std::string_view::npos) return;
    throw FileError(file.path(), FileError::Kind::invalid_bytes,
                    {.cause = "ESC $ at byte offset " + std::to_string(offset) +
                              " switches to a multi-byte character set: the text is not " + coding +
                              ", and its encoding was not detected",
                     .encoding = coding,
                     .byte_offset = offset});
}

}  // namespace

LineList getContent(const std::filesystem::path& fn, const std::optional<std::string>& coding, Progress& progress) {
    InputFile file(fn);
    // Taken before the first byte is read: any change after it shows, in
    // the times or else in the bytes.
    FileVersion version = file.version();
    if (timesMayHideChange(version, clockNow())) file.digestWhatIsRead();
    // Four bytes tell the byte order of UTF-16 and UTF-32 from their mark.
    const std::string encoding = converterEncoding(coding, file.leadingBytes(4));
    FileText text =
        namesUtf8(encoding) ? readUtf8Text(file, encoding, progress) : decodeToUtf8(file, encoding, progress);
    version.content = file.digest();
    if (namesAscii(coding)) refuseCharacterSetSwitch(file, *coding, text);
    normaliseLineEnds(text, progress);
    return LineList(std::move(text), progress, version);
}
