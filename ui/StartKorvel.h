#pragma once

#include <functional>
#include <memory>

#include "ui/ToolWindowHost.h"

namespace korvel {

class NetworkWindow;
class SurveyWindow;
class TForm1;
class TWorkingForm;

// The trainer's tool windows, made on first use and kept until this goes,
// which must be before the trainer does: the Survey window first, so that a
// running survey stops before anything it reports to is gone.
class ToolWindows final : public ToolWindowHost {
public:
    explicit ToolWindows(TForm1& trainer);
    ~ToolWindows() override;
    ToolWindows(const ToolWindows&) = delete;
    ToolWindows& operator=(const ToolWindows&) = delete;

    void Open(ToolWindow window) override;
    bool WorkingShown() const override;

    // Each window, or null until it was first opened.
    TWorkingForm* Working() const { return working_.get(); }
    NetworkWindow* Network() const { return network_.get(); }
    SurveyWindow* Survey() const { return survey_.get(); }

private:
    TForm1& trainer_;
    std::unique_ptr<TWorkingForm> working_;
    std::unique_ptr<NetworkWindow> network_;
    std::unique_ptr<SurveyWindow> survey_;
};

// Creates the trainer window (the main window), its tool windows' keeper and
// then the hidden help window; on failure the window references are null
// again before the error travels on.
void CreateWindows();

// Destroys the windows CreateWindows made, newest first.
void DestroyWindows();

// Shows the trainer window, runs the event loop until the trainer window is
// closed, then destroys the windows newest first. Returns the exit status, 0.
int RunApplication();

// The whole program: the application object, the icon and title, the decimal
// separator, the windows and the event loop. `windowsCreated` runs once
// the windows exist and before the loop starts; the start-up benchmark hooks
// in there, the shipped program passes nothing. Returns the exit status.
int StartKorvel(int argc, char** argv, const std::function<void()>& windowsCreated = {});

}  // namespace korvel
