#include "app/run_progress.h"

#include <optional>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

RunProgress::RunProgress(wxWindow& frame, const wxString& file_name, RunStop& stop, const RunTiming& timing)
    : frame_(&frame),
      file_name_(file_name),
      stop_(stop),
      timing_(timing),
      started_(Clock::now()),
      last_turn_(started_) {}

RunProgress::~RunProgress() {
    if (window_) window_->Hide();
    for (const wxWeakRef<wxWindow>& content : disabled_) {
        if (content) content->Enable();
    }
    if (window_) window_->Destroy();
}

void RunProgress::report(Stage stage, std::uint64_t done, std::uint64_t total) {
    stage_ = stage;
    done_ = done;
    total_ = total;
}

void RunProgress::yield() {
    const Clock::time_point now = Clock::now();
    if (now - last_turn_ < timing_.turn_every) return;
    if (!window_ && now - started_ >= timing_.window_after) showWindow();
    if (window_) window_->show(stage_, done_, total_);
    turnEventLoop();
    last_turn_ = Clock::now();
    // Only a turn of the loop lets the window's button through; it asks the
    // run, which may be past its last stop point in this file.
    if (window_ && window_->stopAsked()) stop_.request(RunStop::Reason::button);
}

bool RunProgress::stopRequested() { return stop_.requested(); }

void RunProgress::showWindow() {
    if (!frame_) return;
    window_ = new ProgressWindow(frame_.get(), file_name_);
    // The frame itself stays enabled, so that its close box still reaches it
    // (a disabled frame's close is dropped) and can stop the run.
    for (wxWindow* content : frame_->GetChildren()) {
        if (content->IsTopLevel() || !content->IsThisEnabled()) continue;
        content->Disable();
        disabled_.emplace_back(content);
    }
    window_->Show();
}

void RunProgress::turnEventLoop() {
    // A run started before any loop runs (as a test may start one) gets one of
    // its own, active while it turns: wxMSW dispatches only through the active loop.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::optional<wxEventLoopActivator> activated;
    if (!loop) {
        if (!own_loop_) own_loop_.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = own_loop_.get();
        activated.emplace(loop);
    }
    if (loop->IsYielding()) return;
    // Until the window shows, the user's input waits for the run's end.
    loop->YieldFor(window_ ? wxEVT_CATEGORY_ALL : wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
}
