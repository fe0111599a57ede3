#include "platform/system/dialogs.h"

#include "platform/system/printer_setup_dialog.h"
#include "platform/system/screens.h"
#include "platform/system/shell.h"
#include "tests/support/modal_answers.h"
#include "tests/support/patience.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <typeinfo>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Ends the test run with a failure when its scope is not left within the
// bound: a dialog stuck in a read never hands control back to the test. The
// bound is far beyond what a busy machine takes for the waits inside.
class HangGuard {
public:
    explicit HangGuard(std::string what, std::chrono::seconds bound = std::chrono::seconds(600))
        : thread_([this, what = std::move(what), bound] {
            std::unique_lock lock(mutex_);
            if (!left_.wait_for(lock, bound, [this] { return done_; })) {
                std::fprintf(stderr, "HANG: %s did not answer within %lld s\n", what.c_str(),
                             static_cast<long long>(bound.count()));
                std::_Exit(1);
            }
        })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        left_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool done_ = false;
    std::thread thread_;
};

// A folder with a FIFO, a file without an extension and a rich text file.
struct FifoFolder {
    QTemporaryDir dir;
    FifoFolder()
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        for (const char* name : {"noext", "notes.rtf"}) {
            QFile f(dir.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\\rtf1 some text}\n");
        }
    }
};

QFileSystemModel* modelOf(QFileDialog& dialog)
{
    return dialog.findChild<QFileSystemModel*>();
}

// Waits, answering events, until the dialog's model has read folder whole
// (its entries' types and icons included).
bool waitLoaded(QSignalSpy& loaded, const QString& folder)
{
    return QTest::qWaitFor(
        [&] {
            for (const auto& args : loaded)
                if (args.value(0).toString() == folder)
                    return true;
            return false;
        },
        testsupport::kPatienceMs);
}

void typeName(QFileDialog& dialog, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    EXPECT_EQ(edit->text(), text);
}

FileDialogRequest requestFor(const QString& folder)
{
    FileDialogRequest request;
    request.title = "Load Text";
    request.folder = folder;
    request.filter = "Supported Formats (*.TXT, *.RTF)|*.TXT;*.RTF|All Documents (*.*)|*.*";
    request.filterIndex = 2;
    return request;
}

} // namespace

// /proc holds files that block a reader (kmsg), /dev devices, and a FIFO
// blocks until a writer comes: the dialog shows them without reading them.
TEST(FileDialog, ShowsProcDevAndAFifoAtOnceAndKeepsAnswering)
{
    FifoFolder fifo;
    for (const FileDialogMode mode : {FileDialogMode::Open, FileDialogMode::Save}) {
        SCOPED_TRACE(mode == FileDialogMode::Open ? "open" : "save");
        HangGuard guard("a file dialog shown on /proc, /dev and a folder with a FIFO");
        const auto dialog = buildFileDialog(requestFor(fifo.dir.path()), mode);
        QFileSystemModel* model = modelOf(*dialog);
        ASSERT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog->show();
        ASSERT_TRUE(waitLoaded(loaded, fifo.dir.path()));
        EXPECT_TRUE(model->index(fifo.dir.filePath("noext")).isValid());

        for (const QString folder : {"/proc", "/dev"}) {
            SCOPED_TRACE(folder.toStdString());
            typeName(*dialog, folder + u'/');
            ASSERT_TRUE(waitLoaded(loaded, folder)) << "typing the folder did not list it";
            // Go there, as a double click does, and name a file in it.
            dialog->setDirectory(folder);
            EXPECT_EQ(dialog->directory().absolutePath(), folder);
            typeName(*dialog, folder == u"/proc" ? "kmsg" : "null");
            QTest::qWait(0);
        }
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
}

// Watches the folder for opened files while the dialog lists it, names one and
// selects each: a file's name tells its type.
TEST(FileDialog, NeverOpensAFileToShowIt)
{
    FifoFolder folder;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder.dir.path()).constData(), IN_OPEN), 0);
    for (const FileDialogMode mode : {FileDialogMode::Open, FileDialogMode::Save}) {
        SCOPED_TRACE(mode == FileDialogMode::Open ? "open" : "save");
        HangGuard guard("a file dialog on a folder with a FIFO");
        const auto dialog = buildFileDialog(requestFor(folder.dir.path()), mode);
        QFileSystemModel* model = modelOf(*dialog);
        ASSERT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog->show();
        ASSERT_TRUE(waitLoaded(loaded, folder.dir.path()));
        const QModelIndex rtf = model->index(folder.dir.filePath("notes.rtf"));
        ASSERT_TRUE(rtf.isValid());
        // The columns show a type named after the extension, and icons.
        EXPECT_FALSE(model->type(rtf).isEmpty());
        for (const char* name : {"noext", "notes.rtf"})
            EXPECT_FALSE(model->fileIcon(model->index(folder.dir.filePath(name))).isNull()) << name;
        // A FIFO is not listed, but its name can be typed.
        for (const char* name : {"noext", "notes.rtf", "pipe"}) {
            typeName(*dialog, name);
            QTest::qWait(0);
        }
        dialog->reject();
    }

    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // The folder itself is opened to list it.
            if (event->len > 0 && !(event->mask & IN_ISDIR))
                opened << QString::fromLocal8Bit(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
}

// With no viewer for a file, the operator picks a program for it in the
// program's own file dialog.
TEST(OpenWithDialog, NamesTheFileItChoosesAProgramFor)
{
    struct Seen {
        QString title, folder, label;
        QStringList filters;
        bool widgetDialog = false;
        bool namesOnly = false;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        seen = {dialog->windowTitle(), dialog->directory().absolutePath(),
                dialog->labelText(QFileDialog::FileName), dialog->nameFilters(),
                dialog->testOption(QFileDialog::DontUseNativeDialog),
                typeid(*dialog->iconProvider()) ==
                    typeid(*buildFileDialog({}, FileDialogMode::Open)->iconProvider())};
        dialog->reject();
    });
    HangGuard guard("the open-with dialog");
    DesktopShell shell;
    EXPECT_FALSE(shell.openWith("/opt/orvello/OrvelloLiteManual.pdf")); // cancelled
    EXPECT_EQ(seen.title, "Choose a program to open OrvelloLiteManual.pdf");
    EXPECT_EQ(seen.folder, "/usr/bin");
    EXPECT_EQ(seen.label, "Program:");
    EXPECT_EQ(seen.filters, QStringList{"Programs (*)"});
    EXPECT_TRUE(seen.widgetDialog);
    EXPECT_TRUE(seen.namesOnly);
}

// A chosen program that cannot be started is said, not passed over in silence.
TEST(OpenWithDialog, SaysWhenTheChosenProgramCannotStart)
{
    QTemporaryDir dir;
    const QString notAProgram = dir.filePath("notes.txt");
    QFile f(notAProgram);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a program\n");
    f.close();

    QString said;
    QTimer answer; // ends with the test, whatever the shell did
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(notAProgram);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said = box->text();
            box->accept();
        }
    });
    answer.start(10);
    HangGuard guard("the open-with dialog and its message");
    DesktopShell shell;
    EXPECT_FALSE(shell.openWith("/opt/orvello/OrvelloLiteManual.pdf"));
    EXPECT_EQ(said, "notes.txt could not be started, so OrvelloLiteManual.pdf was not opened.");
}

// Where the program names an area for dialogs (the operator's display), the
// message boxes and file dialogs centre there, a box once it has fitted its
// text; where it names none, a box without a parent centres on the primary
// monitor, whoever shows it.
TEST(DialogPlacement, DialogsCentreOnTheAreaTheProgramNames)
{
    QtScreens screens;
    QRect seen;
    testsupport::ModalAnswers answers([&](QWidget& w) {
        seen = w.frameGeometry();
        if (auto* box = qobject_cast<QMessageBox*>(&w))
            box->button(QMessageBox::Ok)->click();
        else if (auto* dialog = qobject_cast<QDialog*>(&w))
            dialog->reject();
    });
    const auto centredOn = [&](const ScreenRect& area) {
        return seen.x() == area.left + (area.width() - seen.width()) / 2
            && seen.y() == area.top + (area.height() - seen.height()) / 2;
    };
    MessageBoxRequest message{"Display 2 Not Available",
                              "A text long enough to make the box wider than it starts, which it only does once shown.",
                              MessageButtons::Ok, MessageIcon::Critical};
    QtDialogs dialogs(screens);

    EXPECT_EQ(dialogs.messageBox(message), AnswerOk);
    EXPECT_TRUE(centredOn(screens.primaryRect()));
    const QSize fitted = seen.size();

    // Room for the file dialogs, which would else be kept on the screen.
    const ScreenRect area{100, 50, 750, 550};
    screens.setDialogArea([&] { return std::optional<ScreenRect>(area); });
    QWidget parent;
    parent.setGeometry(400, 400, 300, 300);
    parent.show();
    for (QWidget* p : {static_cast<QWidget*>(nullptr), &parent}) {
        message.parent = p;
        EXPECT_EQ(dialogs.messageBox(message), AnswerOk);
        EXPECT_TRUE(centredOn(area)) << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
        EXPECT_EQ(seen.size(), fitted);
    }
    for (const bool save : {false, true}) {
        seen = {};
        FileDialogRequest request;
        request.title = "Load Text";
        request.filter = "All Documents (*.*)|*.*";
        request.parent = &parent;
        save ? dialogs.saveFile(request) : dialogs.openFile(request);
        EXPECT_TRUE(centredOn(area)) << (save ? "save" : "open");
    }
    screens.setDialogArea({});
}
