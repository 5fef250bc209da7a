// The trainer's Step menu: Next Row, One Epoch, and a training run made
// sample by sample at a pace a person can follow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QUndoStack>

#include "engine/SetSteps.h"
#include "ui/Frame.h"
#include "ui/TrainerLayout.h"
#include "ui/TrainerRecord.h"
#include "ui/TrainingRunView.h"
#include "ui/UndoSteps.h"
#include "ui/Unit1.h"
#include "widgets/PerformanceGraph.h"

namespace korvel {

namespace {

constexpr int kSliderSteps = 100;
constexpr int kStartSpeed = 10;

bool SameRow(const NetworkState& net, const XorPattern& row) {
    return std::memcmp(&net.Input1, &row.Input1, sizeof(float)) == 0 &&
           std::memcmp(&net.Input2, &row.Input2, sizeof(float)) == 0 &&
           std::memcmp(&net.ExpectedOutput, &row.ExpectedOutput, sizeof(float)) == 0;
}

}  // namespace

void TForm1::ConnectStepMenu() {
    RunSpeed1->setRange(0, kSliderSteps);
    runTimer_ = new QTimer(this);
    runTimer_->setObjectName(QStringLiteral("RunTimer"));
    connect(runTimer_, &QTimer::timeout, this, [this] { Guarded([this] { RunOneTick(); }); });
    connect(RunSpeed1, &QSlider::valueChanged, this, [this] { ShowRunSpeed(); });
    connect(NextRow1, &QAction::triggered, this, [this] { Guarded([this] { NextRow1Click(); }); });
    connect(OneEpoch1, &QAction::triggered, this, [this] { Guarded([this] { OneEpoch1Click(); }); });
    connect(RunPause1, &QAction::triggered, this, [this] { Guarded([this] { RunPause1Click(); }); });
    SetRunSpeed(kStartSpeed);
}

int TForm1::FastestRunSpeed() const {
    // One sample a frame of the screen the window is on: faster would only
    // train samples nobody sees.
    const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const double refresh = shown != nullptr ? shown->refreshRate() : 60.0;
    return std::clamp(static_cast<int>(std::lround(refresh)), 2, 240);
}

// The slider is even in the logarithm of the speed: 1, 2, 4 ... a second
// are as far apart as 15, 30, 60.
void TForm1::SetRunSpeed(int samplesPerSecond) {
    const int speed = std::clamp(samplesPerSecond, 1, FastestRunSpeed());
    const double at = std::log(speed) / std::log(FastestRunSpeed()) * kSliderSteps;
    RunSpeed1->setValue(static_cast<int>(std::lround(at)));
    ShowRunSpeed();
}

int TForm1::RunSpeed() const {
    const double at = static_cast<double>(RunSpeed1->value()) / kSliderSteps;
    return std::clamp(static_cast<int>(std::lround(std::pow(FastestRunSpeed(), at))), 1, FastestRunSpeed());
}

void TForm1::ShowRunSpeed() {
    const int speed = RunSpeed();
    RunSpeedLabel->setText(speed == 1 ? QStringLiteral("Run &speed: 1 sample a second")
                                      : QStringLiteral("Run &speed: %1 samples a second").arg(speed));
    RunSpeed1->setAccessibleDescription(RunSpeedLabel->text().remove(u'&'));
    runTimer_->setInterval(1000 / speed);
    samplesPerTick_ = 1;
}

void TForm1::SetRunPace(int milliseconds, int samples) {
    runTimer_->setInterval(milliseconds);
    samplesPerTick_ = std::max(samples, 1);
}

bool TForm1::Running() const { return runTimer_ != nullptr && runTimer_->isActive(); }

const std::vector<float>& TForm1::RunErrorSums() const { return run_->ErrorSums(); }

void TForm1::NextRow1Click() {
    steps_->Run(QStringLiteral("Next Row"), StepRecorder::Kind::Command, [this] {
        RunTraced(NetworkCommand::NextRow, true, [this](Trace& trace) {
            const std::vector<XorPattern>& rows = CurrentTrainingSet().rows;
            std::size_t from = 0;
            if (rowPut_ && *rowPut_ < rows.size() && SameRow(Network, rows[*rowPut_])) {
                from = *rowPut_ + 1;
            } else if (rowPut_) {
                const auto match =
                    std::find_if(rows.begin(), rows.end(), [](const XorPattern& row) { return SameRow(Network, row); });
                if (match != rows.end()) from = static_cast<std::size_t>(match - rows.begin()) + 1;
            }
            const std::size_t row = from % std::max<std::size_t>(rows.size(), 1);
            korvel::NextRow(
                Network, rows, row,
                [this](int errorPoint) {
                    PerformanceGraph1->DataPoint(kErrorGraphColour, errorPoint);
                    PerformanceGraph1->Update();
                },
                trace);
            rowPut_ = row;
            UpdateDisplay();
        });
    });
}

void TForm1::OneEpoch1Click() {
    steps_->Run(QStringLiteral("One Epoch"), StepRecorder::Kind::Command, [this] {
        RunTraced(NetworkCommand::Epoch, true, [this](Trace& trace) {
            // The error graph gets each row's point as it is made; the fields
            // and the rows table follow at the end.
            OneEpoch(
                Network, CurrentTrainingSet().rows,
                [this](int errorPoint) {
                    PerformanceGraph1->DataPoint(kErrorGraphColour, errorPoint);
                    PerformanceGraph1->Update();
                },
                trace);
            rowPut_ = CurrentTrainingSet().rows.size() - 1;
            UpdateDisplay();
        });
    });
}

void TForm1::RunPause1Click() {
    if (Running()) {
        PauseRun();
        steps_->End();
        return;
    }
    // A run that ended, or none yet, starts again from its first sample; a
    // paused one goes on where it stopped.
    if (!run_->Stepping()) {
        run_->Begin();
        last_.Begin(NetworkCommand::Train, CurrentTrainingSet().caption, false);
        emit face_->CommandTraced();
    }
    steps_->Begin(QStringLiteral("Run %1").arg(QString::fromStdString(CurrentTrainingSet().caption)),
                  [this] { PauseRun(); });
    RunPause1->setText(QStringLiteral("&Pause"));
    // Undo waits for the Pause that makes the run one step.
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
    runTimer_->start();
}

void TForm1::PauseRun() {
    if (!Running()) return;
    runTimer_->stop();
    RunPause1->setText(QStringLiteral("&Run"));
    Undo1->setEnabled(undoStack_->canUndo());
    Redo1->setEnabled(undoStack_->canRedo());
    // What the run did so far, and what to do next, for the status line and
    // the Network window.
    run_->Pause(Network, CurrentTrainingSet());
    UpdateDisplay();
}

void TForm1::RunOneTick() {
    try {
        run_->Step(Network, RandomGenerator, CurrentTrainingSet(), samplesPerTick_);
    } catch (...) {
        last_.error = CurrentErrorMessage();
        PauseRun();
        steps_->End();
        emit face_->CommandTraced();
        throw;
    }
    if (!run_->Stepping()) {
        PauseRun();
        steps_->End();
    }
}

}  // namespace korvel
