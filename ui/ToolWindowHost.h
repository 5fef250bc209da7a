#pragma once

namespace korvel {

enum class ToolWindow { Working, Network, Survey };

// Who makes and keeps the trainer's tool windows. The trainer asks it to open
// one (View > Working, Network, Survey...) and whether the Working window is
// showing, so that a training run records its trace only for a reader.
class ToolWindowHost {
public:
    virtual ~ToolWindowHost() = default;
    // Shows the window, made on first use, with the focus in it.
    virtual void Open(ToolWindow window) = 0;
    virtual bool WorkingShown() const = 0;
};

}  // namespace korvel
