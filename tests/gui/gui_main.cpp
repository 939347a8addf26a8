// Starts the toolkit once, with the program's own application object, so that
// a failure leaving a handler goes where it goes in the program.
#include <cstdlib>
#include <string>
#include <wx/utils.h>
#include <iostream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include "app/replace_app.h"
#include "app/user_locale.h"

namespace {

void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assertion in " << function.utf8_string() << ": " << condition.utf8_string() << " "
        << message.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // A child process's part of a test is run only by that test.
    if (!std::getenv("REPLACE_TEST_CHILD_FILES")) {
        const std::string filter = GTEST_FLAG_GET(filter);
        GTEST_FLAG_SET(filter, filter + (filter.find('-') == std::string::npos ? "-" : ":") + "ChildProcess.*");
    }
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // no display needed for that
    useUserLocale();
    // GTK's file chooser stores its settings; keep them in memory, away from the user's.
    wxSetEnv("GSETTINGS_BACKEND", "memory");
    wxApp::SetInstance(new ReplaceApp);
    // The program's own arguments are not files for the window's list.
    int toolkit_argc = 1;
    if (!wxEntryStart(toolkit_argc, argv)) {
        std::cerr << "gui_tests: the toolkit could not start; run under scripts/with-display\n";
        return 1;
    }
    wxSetAssertHandler(failOnAssert);
    const int status = RUN_ALL_TESTS();
    wxEntryCleanup();
    return status;
}
