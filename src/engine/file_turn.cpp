#include "engine/file_turn.h"

#include "engine/write_file.h"

FileTurn replaceInFile(const std::filesystem::path& fn, std::string_view search, std::string_view replacement,
                       Progress& progress) {
    FileTurn turn;
    std::optional<Progress::Finishing> finishing;
    // A pause between the last pieces of the turn, at the stage it ended in.
    const auto pause = [&] {
        progress.advance(turn.found.count > 0 ? Progress::Stage::writing : Progress::Stage::replacing, 1, 1);
    };
    {
        turn.coding = getCoding(fn, progress);
        LineList content = getContent(fn, turn.coding, progress);
        turn.found = replaceInLines(content, search, replacement, progress);
        if (turn.found.count > 0) {
            writeFile(fn, content, turn.coding, progress, finishing);
            pause();
        }
        // A GiB of text freed at once held the event loop 0.25 s under Wine.
        content.releaseInSteps(pause);
    }
    // What is left of freeing the text.
    pause();
    return turn;
}
