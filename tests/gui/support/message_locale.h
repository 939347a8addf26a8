#pragma once

#include <string>
#include <utility>
#include <vector>

// The user's language for messages set to `name` (LC_MESSAGES) and taken as
// the program takes it at start; the test program's own comes back
// afterwards. Where the toolkit's dialogs take their language from the
// system and not from the program (Windows), it is not available.
class MessageLocale {
public:
    explicit MessageLocale(const char* name);
    ~MessageLocale();
    MessageLocale(const MessageLocale&) = delete;
    MessageLocale& operator=(const MessageLocale&) = delete;

    bool available() const { return why_not.empty(); }
    std::string why_not;

private:
    std::string messages_;
    std::string ctype_;
    std::vector<std::pair<std::string, std::string>> environment_;
};
