#include <string>

#include "engine/encoding_name.h"
#include "engine/input_file.h"
#include "engine/line_ends.h"
#include "engine/read_text.h"
#include "engine/utf8_validation.h"
#include "replace_frame.h"

LineList ReplaceFrame::getContent(const std::filesystem::path& fn, const std::optional<std::string>& coding) {
    InputFile file(fn);
    // Four bytes tell the byte order of UTF-16 and UTF-32 from their mark.
    const std::string encoding = converterEncoding(coding, file.leadingBytes(4));
    FileText text = namesUtf8(encoding) ? readUtf8Text(file, encoding) : decodeToUtf8(file, encoding);
    normaliseLineEnds(text);
    return LineList(std::move(text));
}
