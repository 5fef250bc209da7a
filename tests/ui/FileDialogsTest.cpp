// Every file dialog of the program tells a file's type by its name alone: the
// toolkit's own way reads a file without a known suffix, and /proc/kmsg,
// read as root, never answers. A file whose contents say PDF while its name
// says nothing shows which way a dialog tells.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ui/WindowDriver.h"
#include "ui/FileDialogs.h"
#include "ui/SurveyWindow.h"
#include "ui/Unit1.h"
#include "ui/Working.h"

namespace korvel {
namespace {

using testing::Click;

class FileDialogs : public testing::ShownTrainer {
protected:
    void SetUp() override {
        ShownTrainer::SetUp();
        QFile file(Pdf().absoluteFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n");
    }

    QFileInfo Pdf() const { return QFileInfo(dir.filePath(QStringLiteral("notes"))); }

    // Opens a dialog by `open`, reads the type its model would show for the
    // file, and cancels it.
    std::string TypeShownBy(const std::function<void()>& open) {
        std::string type = "no dialog";
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                type = dialog->iconProvider() != nullptr ? dialog->iconProvider()->type(Pdf()).toStdString()
                                                         : "no provider";
                dialog->reject();
            }
        });
        open();
        return type;
    }

    testing::ErrorCapture capture;
    QTemporaryDir dir;
};

TEST_F(FileDialogs, TellTypesByNameAloneAndNeverReadAFile) {
    const std::string byName = NameOnlyIconProvider().type(Pdf()).toStdString();
    // The case tells the two ways apart: the toolkit's own reads "PDF".
    ASSERT_NE(QFileIconProvider().type(Pdf()).toStdString(), byName);

    form->SetFileChooser({});
    EXPECT_EQ(TypeShownBy([&] { form->SaveWeights1->trigger(); }), byName) << "Save Configuration";
    EXPECT_EQ(TypeShownBy([&] { form->LoadWeights1->trigger(); }), byName) << "Load Configuration";

    form->Working1->trigger();
    TWorkingForm* working = tools->Working();
    ASSERT_NE(working, nullptr);
    Click(form->Forward);
    working->SetFileChooser({});
    EXPECT_EQ(TypeShownBy([&] { Click(working->SaveButton); }), byName) << "Save Working";

    form->Survey1->trigger();
    SurveyWindow* survey = tools->Survey();
    ASSERT_NE(survey, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(survey));
    survey->SetFileChooser({});
    EXPECT_EQ(TypeShownBy([&] { Click(survey->ChooseFile); }), byName) << "the survey's start file";
    EXPECT_TRUE(capture.errors.empty());
}

}  // namespace
}  // namespace korvel
