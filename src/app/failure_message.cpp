/*
 * Turns a failed or stopped run, handed over as an exception_ptr, into the Chinese text for the
 * user. Each public function rethrows the pointer inside its own try block to learn the type. For
 * a FileError, the message joins what went wrong with the outcome: the state the file is in and
 * where a backup or temporary file stayed. A stop reports the outcome alone, and other exceptions
 * get a general text.
 */
#include "app/failure_message.h"

#include <cstdio>
#include <string>

#include "app/file_list.h"
#include "engine/file_error.h"

namespace {

wxString fromBytes(const std::string& text) {
    // FromUTF8 gives an empty string for invalid UTF-8. The bytes are then taken one character
    // each, so a message in another encoding still shows something; text that was empty stays
    // empty.
    wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty() && !text.empty()) converted = wxString::From8BitData(text.data(), text.size());
    return converted;
}

wxString decimal(std::uint64_t number) {
    return wxString::FromAscii(std::to_string(number).c_str());
}

wxString codePoint(char32_t character) {
    char digits[16];
    // Pads to four digits and grows beyond that: U+0041, U+1F600. Even eight digits fit the
    // buffer.
    std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(character));
    return wxString::FromAscii(digits);
}

wxString systemReason(const FileError::Details& details) {
    // Without a cause the brackets go too, and the caller's sentence closes directly with its full
    // stop.
    if (details.cause.empty()) return {};
    return L"（系統的說明：" + fromBytes(details.cause) + L"）";
}

wxString whatWentWrong(const FileError& error) {
    const FileError::Details& details = error.details();
    const wxString encoding = fromBytes(details.encoding);
    switch (error.kind()) {
    case FileError::Kind::cannot_open:
        return L"無法開啟這個檔案" + systemReason(details) + L"。";
    case FileError::Kind::cannot_read:
        return L"讀取這個檔案時發生錯誤" + systemReason(details) + L"。";
    case FileError::Kind::binary_file:
        return L"這是二進位檔案，不是文字檔案。";
    case FileError::Kind::unknown_encoding:
        return L"偵測到的編碼 " + encoding + L" 無法用來轉換這個檔案的文字。";
    case FileError::Kind::invalid_bytes: {
        wxString text = L"檔案的內容不是有效的 " + encoding + L" 編碼文字";
        // The offset counts from zero and the message from one: offset 0 is shown as byte 1.
        if (details.byte_offset) text += L"：從第 " + decimal(*details.byte_offset + 1) + L" 個位元組起無法解讀";
        return text + L"。";
    }
    case FileError::Kind::unencodable_character: {
        wxString text = L"取代後";
        // Line and character are each optional, and the sentence reads on without either. The line
        // is shown as it comes, with no 1 added.
        if (details.line) text += L"第 " + decimal(*details.line) + L" 行";
        if (details.character) {
            text += L"的字元「" + wxString(wxUniChar(static_cast<unsigned int>(*details.character))) + L"」（" +
                    codePoint(*details.character) + L"）";
        } else {
            text += L"的文字";
        }
        return text + L"無法以這個檔案的編碼 " + encoding + L" 表示。";
    }
    case FileError::Kind::cannot_write:
        return L"無法寫入這個檔案" + systemReason(details) + L"。";
    case FileError::Kind::held_by_another_program:
        return L"無法寫入這個檔案：另一個程式正開著它（例如正在檢視它或為它建立索引的程式）。"
               L"關閉那個程式之後可以再試一次。";
    case FileError::Kind::copy_left_behind:
        return L"這個檔案已經寫入新的內容，但無法刪除原本內容的備份" + systemReason(details) + L"。";
    case FileError::Kind::changed_by_another_program:
        return L"這個檔案在讀取之後被其他程式更改、移動或刪除了，為了不蓋掉別人的更改，沒有寫入新的內容。";
    case FileError::Kind::changed_during_rewrite:
        // An offset marks where the other program's added content begins, after the complete new
        // content. Without one, the message says only that the file stays as it now is.
        if (details.byte_offset) {
            return L"在原處寫入新的內容時，其他程式同時在檔案後面加上了內容。檔案現在是新的內容，從第 " +
                   decimal(*details.byte_offset + 1) + L" 個位元組起是其他程式加上的內容，都保留著。";
        }
        return L"在原處寫入新的內容時，其他程式同時更改了這個檔案，為了不蓋掉別人的更改，檔案維持現在的樣子。";
    case FileError::Kind::interrupted_rewrite_found:
        return L"上次在原處改寫這個檔案時中斷了，檔案的內容可能不完整。";
    case FileError::Kind::rewrite_under_way:
        return L"另一個執行正在改寫這個檔案，這次沒有動它。";
    }
    // Reached only by a kind that no case above handles.
    return L"處理這個檔案時發生錯誤。";
}

const wchar_t* const left_alone = L"這個檔案維持原樣，清單中在它之後的檔案都沒有處理。";

// Where a file of this program's stayed, how large it is and what it holds.
wxString leftBehind(const FileError::LeftBehind& left) {
    const bool former = left.holds == FileError::LeftBehind::Holding::former_content;
    return displayName(left.file) + L"（" + decimal(left.size) + L" 位元組，存放" +
           (former ? L"原本的完整內容" : L"新的內容") + L"）";
}

// The kinds with a case here return early, because the general ending, that the file is unchanged
// or its original is in a backup, does not describe their state.
wxString outcome(const FileError& error) {
    const FileError::Details& details = error.details();
    const std::filesystem::path& kept = details.kept_backup;
    switch (error.kind()) {
    case FileError::Kind::copy_left_behind:
        // The left-behind record is preferred since it adds size and content; otherwise the
        // backup's path alone is given.
        return L"備份留在 " + (details.left_behind ? leftBehind(*details.left_behind) : displayName(kept)) +
               L"；清單中在它之後的檔案都沒有處理。";
    case FileError::Kind::changed_during_rewrite:
        return L"改寫前的完整內容保存在備份 " + displayName(kept) +
               L"。清單中在它之後的檔案都沒有處理；請先確認檔案的內容，需要時用備份還原，"
               L"刪除備份之後才能再處理這個檔案。";
    case FileError::Kind::interrupted_rewrite_found:
        return L"改寫前的完整內容保存在備份 " + displayName(kept) +
               L"。這次沒有處理這個檔案，清單中在它之後的檔案也都沒有處理；"
               L"請先確認檔案的內容，需要時用備份還原，刪除備份之後才能再處理這個檔案。";
    case FileError::Kind::rewrite_under_way:
        return L"請等那個執行結束，再處理這個檔案；它的備份 " + displayName(kept) +
               L" 在改寫完成後會自行刪除，請不要刪除它。清單中在它之後的檔案都沒有處理。";
    default:
        break;
    }
    // An empty path means the file is as it was. A path means restoring failed and that backup
    // holds the original, so the text does not offer it for deletion.
    wxString text = kept.empty() ? wxString(left_alone)
                                 : L"這個檔案沒能還原，原本的內容保存在 " + displayName(kept) +
                                       L"；清單中在它之後的檔案都沒有處理。";
    // A further file that could not be removed gets its own line, and this one may be deleted. It
    // can appear after either ending above.
    if (const auto& left = details.left_behind) {
        const bool former = left->holds == FileError::LeftBehind::Holding::former_content;
        text += (former ? L"\n無法刪除的備份留在 " : L"\n無法刪除的暫存檔留在 ") + leftBehind(*left) +
                L"，可以把它刪除。";
    }
    return text;
}

}  // namespace

wxString failureMessage(std::exception_ptr failure) {
    try {
        // Rethrowing a null pointer is not allowed, so an int is thrown instead; it matches
        // neither typed handler and ends in the general message below.
        if (!failure) throw 0;
        std::rethrow_exception(failure);
    } catch (const FileError& error) {
        return L"無法處理檔案 " + displayName(error.file()) + L"：\n" + whatWentWrong(error) + L"\n" + outcome(error);
    } catch (const std::exception& error) {
        return L"處理檔案時發生未預期的錯誤：\n" + fromBytes(error.what()) + L"\n" +
               L"正在處理的檔案維持原樣，清單中在它之後的檔案都沒有處理。";
    } catch (...) {
    }
    return L"處理檔案時發生未預期的錯誤。\n正在處理的檔案維持原樣，清單中在它之後的檔案都沒有處理。";
}

// True only for a FileError; a null pointer or any other exception gives false, and nothing
// escapes to the caller.
bool stopLeftSomething(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const FileError&) {
        return true;
    } catch (...) {
    }
    return false;
}

// With a null pointer or an exception other than FileError, the text says the file is unchanged. A
// FileError contributes its outcome but not its reason.
wxString stopMessage(const wxString& file_name, std::exception_ptr failure) {
    const wxString stopped = L"已在處理檔案 " + file_name + L" 時停止執行。\n";
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const FileError& error) {
        return stopped + outcome(error);
    } catch (...) {
    }
    return stopped + left_alone;
}
