#include "platform/system/dialogs.h"

#include "platform/system/printer_setup_dialog.h"
#include "tests/support/patience.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

// The box is built and answered as the real one is, without its modal loop.
TEST(MessageBox, ButtonsAnswerWithTheirCodes)
{
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton button;
        int answer;
    } const cases[] = {
        {MessageButtons::Ok, QMessageBox::Ok, AnswerOk},
        {MessageButtons::OkCancel, QMessageBox::Ok, AnswerOk},
        {MessageButtons::OkCancel, QMessageBox::Cancel, AnswerCancel},
        {MessageButtons::YesNo, QMessageBox::Yes, AnswerYes},
        {MessageButtons::YesNo, QMessageBox::No, AnswerNo},
        {MessageButtons::YesNoCancel, QMessageBox::Yes, AnswerYes},
        {MessageButtons::YesNoCancel, QMessageBox::No, AnswerNo},
        {MessageButtons::YesNoCancel, QMessageBox::Cancel, AnswerCancel},
    };
    for (const auto& c : cases) {
        const auto box = buildMessageBox({"Title", "Text", c.buttons});
        QAbstractButton* b = box->button(c.button);
        ASSERT_NE(b, nullptr);
        b->click();
        EXPECT_EQ(answerOf(*box, c.buttons), c.answer) << c.answer;
    }
}

TEST(MessageBox, EscapeAnswersCancelWhereThereIsOne)
{
    struct Case {
        MessageButtons buttons;
        int answer;
    } const cases[] = {
        {MessageButtons::Ok, AnswerOk},
        {MessageButtons::OkCancel, AnswerCancel},
        {MessageButtons::YesNo, AnswerNo},
        {MessageButtons::YesNoCancel, AnswerCancel},
    };
    for (const auto& c : cases) {
        const auto box = buildMessageBox({"Title", "Text", c.buttons});
        box->show();
        QTest::keyClick(box.get(), Qt::Key_Escape);
        EXPECT_EQ(answerOf(*box, c.buttons), c.answer);
        // Closed some other way, without a click: the same answer.
        const auto unclicked = buildMessageBox({"Title", "Text", c.buttons});
        EXPECT_EQ(answerOf(*unclicked, c.buttons), c.answer);
    }
}

TEST(MessageBox, TitleTextIconAndDefaultButton)
{
    const auto box = buildMessageBox({"Erase Text?", "Are You Sure You Want To Erase The Text?",
                                      MessageButtons::OkCancel, MessageIcon::Critical, AnswerCancel});
    EXPECT_EQ(box->windowTitle(), "Erase Text?");
    EXPECT_EQ(box->text(), "Are You Sure You Want To Erase The Text?");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));

    const auto plain = buildMessageBox({"Append Text", "Append?", MessageButtons::YesNoCancel});
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(plain->defaultButton(), plain->button(QMessageBox::Yes));
}

TEST(FileDialogFilters, PairsBecomeNameFiltersMatchingEitherCase)
{
    EXPECT_EQ(platform::nameFilters("Text Files (*.TXT)|*.TXT|Rich Text (*.RTF)|*.RTF"),
              QStringList({"Text Files (*.TXT *.txt)", "Rich Text (*.RTF *.rtf)"}));
    EXPECT_EQ(platform::nameFilters("Supported Formats (*.TXT, *.RTF)|*.TXT;*.RTF|All Documents (*.*)|*.*"),
              QStringList({"Supported Formats (*.TXT *.txt *.RTF *.rtf)", "All Documents (*)"}));
    EXPECT_TRUE(platform::nameFilters("").isEmpty());
}

namespace {

// Runs the real open dialog on folder, types name into it and presses Enter;
// what the dialog answered, and what its list showed meanwhile.
struct Opened {
    std::optional<FileDialogResult> result;
    QStringList listed;
};

Opened openByTyping(const QString& folder, const QString& name, int filterIndex, int listed)
{
    Opened opened;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The folder is read in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= listed; },
                                    testsupport::kPatienceMs))
            << "the folder was never listed";
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            opened.listed << list->model()->index(row, 0, list->rootIndex()).data().toString();
        opened.listed.sort();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        // A refusal shows a box: answer it, and close the dialog.
        auto* closer = new QTimer(dialog);
        QObject::connect(closer, &QTimer::timeout, dialog, [dialog] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->reject();
                dialog->reject();
            }
        });
        closer->start(50);
        static_cast<QDialog*>(dialog)->accept(); // the Open button
    });
    QtDialogs dialogs;
    FileDialogRequest request;
    request.title = "Load Text";
    request.folder = folder;
    request.filter = "Supported Formats (*.TXT, *.RTF)|*.TXT;*.RTF|All Documents (*.*)|*.*";
    request.filterIndex = filterIndex;
    request.defaultSuffix = "RTF";
    opened.result = dialogs.openFile(request);
    return opened;
}

} // namespace

// The real dialog, as an operator types into it.
TEST(OpenDialog, ANameWithoutExtensionOpensAsTypedElseWithTheDefaultSuffix)
{
    QTemporaryDir dir;
    for (const char* name : {"noext", "notes.RTF", "both", "both.RTF", "story.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* typed;
        int filterIndex;
        const char* opens; // nothing: refused
    } cases[] = {
        {"noext", 2, "noext"},
        {"noext", 1, "noext"}, // typed names need not pass the filter
        {"notes", 1, "notes.RTF"},
        {"both", 2, "both"},
        {"story.txt", 2, "story.txt"},
        {"missing", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Opened opened = openByTyping(dir.path(), c.typed, c.filterIndex, c.filterIndex == 2 ? 5 : 3);
        if (!c.opens) {
            EXPECT_FALSE(opened.result);
            continue;
        }
        ASSERT_TRUE(opened.result);
        EXPECT_EQ(opened.result->path, dir.filePath(c.opens));
        EXPECT_EQ(opened.result->filterIndex, c.filterIndex);
        // "All Documents" lists every file, those without a dot among them.
        if (c.filterIndex == 2)
            EXPECT_EQ(opened.listed, QStringList({"both", "both.RTF", "noext", "notes.RTF", "story.txt"}));
        else
            EXPECT_EQ(opened.listed, QStringList({"both.RTF", "notes.RTF", "story.txt"}));
    }
}

TEST(PrinterChoice, TheDefaultIsTheSystemsDefaultElseItsFirstElseThePdfPrinter)
{
    const QStringList two{"Office", "Lab"};
    const struct {
        PrinterChoice chosen;
        SystemPrinters system;
        QString printerName;
        bool pdfFile;
    } cases[] = {
        {{}, {two, "Lab"}, "Lab", false},
        {{}, {two, ""}, "Office", false},
        {{}, {{}, ""}, "", true}, // a desktop with no printer installed
        {{"Office"}, {two, "Lab"}, "Office", false},
        {{"Gone"}, {two, "Lab"}, "Gone", false}, // not replaced unasked: printing it fails
        {{"Office", true}, {two, "Lab"}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.printerName.toStdString() + " of " + c.system.names.join(',').toStdString());
        const PrinterChoice e = effectiveChoice(c.chosen, c.system);
        EXPECT_EQ(e.printerName, c.printerName);
        EXPECT_EQ(e.pdfFile, c.pdfFile);
    }
}

// The dialog is built and read as the real one is, without its modal loop.
TEST(PrinterSetupDialog, ListsTheSystemsPrintersThenThePdfPrinter)
{
    const struct {
        PrinterChoice start;
        SystemPrinters system;
        QStringList listed;
        QString selected;
    } cases[] = {
        {{}, {}, {kPdfPrinterName}, kPdfPrinterName},
        {{}, {{"Office", "Lab"}, "Lab"}, {"Office", "Lab", kPdfPrinterName}, "Lab"},
        {{"", true}, {{"Office", "Lab"}, "Lab"}, {"Office", "Lab", kPdfPrinterName}, kPdfPrinterName},
        {{"Gone"}, {{"Office"}, ""}, {"Office", kPdfPrinterName}, "Office"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.toStdString());
        PrinterSetupDialog dialog(c.start, c.system);
        QStringList listed;
        for (int i = 0; i < dialog.printers->count(); ++i)
            listed << dialog.printers->itemText(i);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(dialog.printers->currentText(), c.selected);
        const bool pdf = c.selected == kPdfPrinterName;
        EXPECT_EQ(dialog.pdfNote->isVisibleTo(&dialog), pdf);
        const PrinterChoice chosen = dialog.chosen();
        EXPECT_EQ(chosen.pdfFile, pdf);
        EXPECT_EQ(chosen.printerName, pdf ? QString() : c.selected);
    }
}

TEST(PrinterSetupDialog, KeepsAndReturnsPaperAndOrientation)
{
    PrinterChoice start;
    start.pageSize = QPageSize(QPageSize::Letter);
    start.orientation = QPageLayout::Landscape;
    PrinterSetupDialog dialog(start, {{"Office"}, "Office"});
    EXPECT_EQ(dialog.printers->currentText(), "Office");
    EXPECT_EQ(dialog.paperSizes->currentText(), QPageSize(QPageSize::Letter).name());
    EXPECT_TRUE(dialog.landscape->isChecked());

    // Another printer keeps the paper it also offers.
    dialog.printers->setCurrentIndex(1);
    EXPECT_EQ(dialog.paperSizes->currentText(), QPageSize(QPageSize::Letter).name());
    dialog.paperSizes->setCurrentIndex(dialog.paperSizes->findText(QPageSize(QPageSize::A5).name()));
    dialog.portrait->click();
    const PrinterChoice chosen = dialog.chosen();
    EXPECT_TRUE(chosen.pdfFile);
    EXPECT_EQ(chosen.pageSize.id(), QPageSize::A5);
    EXPECT_EQ(chosen.orientation, QPageLayout::Portrait);
}
