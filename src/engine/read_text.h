#pragma once

#include <string>

#include "engine/large_buffer.h"
#include "engine/progress.h"

class InputFile;

// The rest of `file`, which must be well-formed UTF-8. Throws FileError
// (invalid_bytes) with the offset of the first ill-formed sequence. Reports
// reading, then decoding (the check), in bytes.
FileText readUtf8Text(InputFile& file, const std::string& encoding, Progress& progress);

// The rest of `file` decoded strictly from `encoding` into UTF-8, piece by
// piece. Throws FileError: unknown_encoding before anything is read,
// invalid_bytes with the file offset of the first bad or unfinished sequence.
// Reports decoding in bytes of the file.
FileText decodeToUtf8(InputFile& file, const std::string& encoding, Progress& progress);
