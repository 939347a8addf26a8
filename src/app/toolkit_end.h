#pragma once

// The toolkit may end the program from inside an event, and a run turns the
// event loop in the middle of writing a file: GDK ends the process at once
// when its X display goes, unwinding nothing. From now on such an end first
// makes the file being written whole (beforeSuddenEnd). On Windows, where
// the session's end does that (ReplaceApp::onEndSession), there is nothing
// to catch.
void catchToolkitEnd();
