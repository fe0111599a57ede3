#include "app/editor_documents.h"
#include "documents/documents_session.h"
#include "documents/form13.h"

#include "platform/richedit/richedit.h"
#include "platform/system/printer.h"
#include "editor/editor_commands.h"
#include "editor/form1.h"
#include "editor/pickers.h"
#include "startup/form2.h"
#include "editor/form17.h"
#include "app/program.h"
#include "shared_state/settings_file.h"
#include "tests/documents/test_editor.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/program_rig.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QFontComboBox>
#include <QCursor>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

using namespace orvello;

namespace {

// The program on fakes with the file commands connected as the real start does.
class DocumentsSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        fake.screens.setMonitors({{0, 0, 1920, 1080}});
        fake.eventPump.setPassLimit(200000);
        fake.eventPump.deliverQtEvents(true);
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, testsupport::programSettings(dir.path(), 1080)));
        printer.setOutputFile(dir.filePath("printed.pdf"));
        start.paths = {dir.path(), dir.path() + "/config"};
        start.prepareEditor = [this](Form1& editor) {
            connectDocuments(editor, fake.platform, state, *activePrinter, converter, session);
        };
        testsupport::clickStartWindowStart(fake);
    }
    void run(std::function<void(Form1&)> scenario)
    {
        start.runEditor = [scenario](Form1& editor) {
            scenario(editor);
            return 0;
        };
        runProgram(fake.platform, state, start);
    }
    static void click(Form1& f, const char* name)
    {
        QTest::mouseClick(f.button(QString::fromLatin1(name)), Qt::LeftButton, {}, QPoint(5, 5));
    }

    QTemporaryDir dir;
    fakes::FakePlatform fake;
    AppState state;
    platform::QtPrinter printer;
    // A desktop with no printer installed.
    platform::QtPrinter desktopPrinter{[] { return platform::SystemPrinters{}; }};
    platform::Printer* activePrinter = &printer;
    FakeConverter converter;
    documents::DocumentSession session;
    ProgramStart start;
    testsupport::ModalAnswers modalAnswers;
};

} // namespace

TEST_F(DocumentsSessionTest, ToolbarOpenSaveNewAndPrintRunTheCommands)
{
    QFile in(dir.filePath("in.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("loaded line");
    in.close();
    session.recentFilesFolder = [this] { return dir.path() + "/"; };
    run([&](Form1& f) {
        fake.dialogs.chooseFile(dir.filePath("in.txt"));
        click(f, "LoadText");
        EXPECT_EQ(f.rtb1->doc().text(), "loaded line");
        EXPECT_EQ(state.editor.ScriptDirty, 1);
        EXPECT_TRUE(QFile::exists(dir.filePath("files.ini")));

        fake.dialogs.chooseFile(dir.filePath("out.rtf"), 2);
        click(f, "SaveText");
        EXPECT_TRUE(QFile::exists(dir.filePath("out.rtf")));
        EXPECT_EQ(state.editor.ScriptDirty, 0);

        modalAnswers.setAnswer([](QWidget& w) {
            if (auto* options = qobject_cast<documents::Form13*>(&w))
                QTest::mouseClick(options->PrintAll, Qt::LeftButton, {}, QPoint(20, 10));
        });
        click(f, "PrintButton");
        EXPECT_TRUE(QFile::exists(dir.filePath("printed.pdf")));

        fake.dialogs.answer(answer::OK);
        click(f, "ClearText");
        EXPECT_EQ(f.rtb1->doc().text(), "");
    });
}

TEST_F(DocumentsSessionTest, TheCloseSavesThroughTheRealSave)
{
    run([&](Form1& f) {
        modalAnswers.setAnswer([](QWidget& w) {
            if (auto* q = qobject_cast<Form17*>(&w))
                QTest::mouseClick(q->Yes, Qt::LeftButton, {}, QPoint(20, 10));
        });
        QTest::keyClicks(f.rtb1, "typed");
        ASSERT_EQ(state.editor.ScriptDirty, 1);
        // The question is asked from the event loop once the close request is in.
        auto closeNow = [&f] {
            f.close();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents();
            return !f.isVisible();
        };
        fake.dialogs.cancelFileDialog();
        EXPECT_FALSE(closeNow()); // the save was cancelled: the editor stays
        EXPECT_EQ(state.dialog.SaveNotDone, 1);
        fake.dialogs.chooseFile(dir.filePath("typed.txt"), 1);
        const bool closed = closeNow();
        EXPECT_TRUE(closed) << fake.dialogs.saveDialogs() << " " << state.dialog.MessageAnswer;
        EXPECT_EQ(state.dialog.SaveNotDone, 0);
        QFile saved(dir.filePath("typed.txt"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), "typed");
    });
}

TEST_F(DocumentsSessionTest, WithoutAPrinterPrintingMakesAPdfAndTheChosenPrinterSticks)
{
    if (!testsupport::havePdfTools())
        GTEST_SKIP() << "poppler-utils missing";
    activePrinter = &desktopPrinter;
    auto printAll = [this](Form1& f, const std::function<void(documents::Form13&)>& before = {}) {
        modalAnswers.setAnswer([before](QWidget& w) {
            auto* options = qobject_cast<documents::Form13*>(&w);
            if (!options)
                return;
            options->Option5->click(); // full page: the header stands above the text
            if (before)
                before(*options);
            QTest::mouseClick(options->PrintAll, Qt::LeftButton, {}, QPoint(20, 10));
        });
        click(f, "PrintButton");
    };
    run([&](Form1& f) {
        f.rtb1->doc().setText("First line\nSecond line\n^----\nThird line");

        // The PDF printer is the default: printing asks for the file.
        fake.dialogs.chooseFile(dir.filePath("fresh")); // typed without an extension
        printAll(f);
        const QString fresh = dir.filePath("fresh.pdf");
        ASSERT_TRUE(QFile::exists(fresh));
        EXPECT_EQ(testsupport::pdfPages(fresh), 2);
        const QString text = testsupport::pdfText(fresh);
        EXPECT_TRUE(testsupport::inOrder(text, {"Page: 1", "First line", "Second line", "Page: 2", "Third line"}))
            << text.toStdString();
        EXPECT_FALSE(text.contains("^----"));
        EXPECT_GT(testsupport::pdfPageSize(fresh).height(), testsupport::pdfPageSize(fresh).width());

        // File > Select Printer: landscape from now on.
        fake.dialogs.choosePrinterAs([](platform::PrinterChoice& c) {
            EXPECT_TRUE(c.printerName.isEmpty());
            c.pdfFile = true;
            c.orientation = QPageLayout::Landscape;
        });
        f.commands().run(EditorCommand::SelectPrinter);
        EXPECT_EQ(fake.dialogs.printerDialogParent(), session.printerChoice->form9());
        fake.dialogs.chooseFile(dir.filePath("wide.pdf"));
        printAll(f);
        const QSizeF wide = testsupport::pdfPageSize(dir.filePath("wide.pdf"));
        EXPECT_GT(wide.width(), wide.height());

        // From the options window: A5, then "Print All Text" prints on it.
        fake.dialogs.choosePrinterAs([](platform::PrinterChoice& c) {
            EXPECT_EQ(c.orientation, QPageLayout::Landscape);
            c.pageSize = QPageSize(QPageSize::A5);
            c.orientation = QPageLayout::Portrait;
        });
        fake.dialogs.chooseFile(dir.filePath("small.pdf"));
        printAll(f, [](documents::Form13& options) {
            QTest::mouseClick(options.SelectPrinter, Qt::LeftButton, {}, QPoint(20, 10));
        });
        EXPECT_NEAR(testsupport::pdfPageSize(dir.filePath("small.pdf")).width(), 419.5, 1);
        EXPECT_EQ(fake.dialogs.printerDialogs(), 2);
        EXPECT_TRUE(fake.dialogs.asked().empty());
    });
}

// The font and size lists follow the text at the caret after a load, which
// puts the caret back where it was, without moving it for the operator.
TEST_F(DocumentsSessionTest, AfterALoadTheListsShowTheTextAtTheCaret)
{
    auto write = [this](const char* name, const QByteArray& rtf) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    };
    write("big.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs80 Big text\\par}");
    write("small.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Mono;}}\\f0\\fs20 small text\\par}");
    session.recentFilesFolder = [this] { return dir.path() + "/"; };
    start.prepareEditor = [this](Form1& editor) {
        connectDocuments(editor, fake.platform, state, *activePrinter, converter, session);
        new EditorCommands(editor, fake.platform, state, nullptr); // owned by the editor
    };
    run([&](Form1& f) {
        ASSERT_NE(f.Combo2->currentText(), "40");
        // Into the empty editor: the caret stays at 0, now before the new text.
        fake.dialogs.chooseFile(dir.filePath("big.rtf"));
        click(f, "LoadText");
        ASSERT_EQ(f.rtb1->doc().text(), "Big text");
        EXPECT_EQ(f.rtb1->doc().selStart(), 0);
        EXPECT_EQ(f.Combo2->currentText(), "40");
        EXPECT_EQ(pickerFamily(*f.Combo1), "Liberation Serif");

        // Inserted at the caret at 0 (No to appending): the caret is before it again.
        fake.dialogs.chooseFile(dir.filePath("small.rtf"));
        fake.dialogs.answer(answer::No);
        click(f, "LoadText");
        ASSERT_EQ(f.rtb1->doc().text(), "small textBig text");
        EXPECT_EQ(f.rtb1->doc().selStart(), 0);
        EXPECT_EQ(f.Combo2->currentText(), "10");
        EXPECT_EQ(pickerFamily(*f.Combo1), "Liberation Mono");
        state.editor.ScriptDirty = 0;
    });
}

// A script loaded from its file, Return pressed twice at its end and typed
// on: the saved file has both breaks and the typed text as centred, blue
// Georgia as the line it follows; loaded and saved again, the same bytes.
TEST_F(DocumentsSessionTest, ReturnTwiceInALoadedScriptIsSavedWithBothBreaksAndTheFormats)
{
    QFile in(dir.filePath("script.rtf"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}}{\\colortbl;\\red0\\green0\\blue255;}"
             "\\pard\\qc\\f1\\fs48\\cf1 Centered Georgia line\\par\\pard\\qc Second line\\par}");
    in.close();
    auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    run([&](Form1& f) {
        fake.dialogs.chooseFile(dir.filePath("script.rtf"));
        click(f, "LoadText");
        ASSERT_EQ(f.rtb1->doc().text(), "Centered Georgia line\nSecond line");
        QTest::keyClick(f.rtb1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f.rtb1, Qt::Key_Return);
        QTest::keyClick(f.rtb1, Qt::Key_Return);
        QTest::keyClicks(f.rtb1, "ZED");
        fake.dialogs.chooseFile(dir.filePath("saved.rtf"), 2);
        click(f, "SaveText");
        const QByteArray saved = readAll(dir.filePath("saved.rtf"));
        EXPECT_TRUE(saved.contains("Second line\\par\r\n\\par\r\nZED\\par")) << saved.toStdString();
        EXPECT_EQ(saved.count("\\pard"), 1) << saved.toStdString();
        EXPECT_TRUE(saved.contains("\\pard\\qc")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("{\\colortbl ;\\red0\\green0\\blue255;}")) << saved.toStdString();

        platform::RichText& doc = f.rtb1->doc();
        doc.select(doc.length() - 3, 3);
        EXPECT_EQ(doc.selFontName(), std::optional<QString>("Georgia"));
        EXPECT_EQ(doc.selFontSize(), std::optional<double>(24));
        EXPECT_EQ(doc.selColor(), std::optional(platform::Color::fromRgb(0, 0, 255)));
        EXPECT_EQ(doc.selAlignment(), std::optional(platform::Alignment::Center));

        fake.dialogs.answer(answer::OK);
        click(f, "ClearText");
        fake.dialogs.chooseFile(dir.filePath("saved.rtf"));
        click(f, "LoadText");
        EXPECT_EQ(doc.text(), "Centered Georgia line\nSecond line\n\nZED");
        fake.dialogs.chooseFile(dir.filePath("again.rtf"), 2);
        click(f, "SaveText");
        EXPECT_EQ(readAll(dir.filePath("again.rtf")), saved);
    });
}

// While a long load's box offers Cancel it has the keyboard, and keys typed
// on (a Space, Enter, Tab, letters) neither press its Cancel nor reach the
// text, old or new, whichever window they are addressed to: only Esc or a
// click on Cancel cancels.
TEST_F(DocumentsSessionTest, KeysTypedDuringALongLoadNeitherCancelItNorReachTheText)
{
    QFile in(dir.filePath("long.rtf"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ");
    for (int i = 1; i <= 8000; ++i)
        in.write("Line " + QByteArray::number(i) + " of a long script.\\par\n");
    in.write("Last line.}");
    in.close();
    run([&](Form1& f) {
        documents::Form31& box = session.files->form31();
        const auto typeOn = [&](QWindow* to) {
            for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_A, Qt::Key_B})
                QTest::keyClick(to, key);
            QTest::keyClicks(box.windowHandle() == to ? static_cast<QWidget*>(&box) : f.rtb1, " typed ");
        };
        for (const bool thenEsc : {true, false}) {
            SCOPED_TRACE(thenEsc ? "then Esc" : "typing only");
            bool typed = false;
            fake.eventPump.onEveryPass([&](int) {
                if (typed || !box.isVisible() || !box.CancelButton->isVisible() || !box.CancelButton->isEnabled())
                    return;
                typed = true;
                typeOn(box.windowHandle());
                typeOn(f.windowHandle());
                EXPECT_TRUE(box.isVisible()) << "the load was cancelled";
                if (thenEsc)
                    QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
            });
            fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 2);
            fake.dialogs.chooseFile(dir.filePath("long.rtf"));
            click(f, "LoadText");
            fake.clock.setAdvancePerRead(0);
            fake.eventPump.onEveryPass(nullptr);
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();

            ASSERT_TRUE(typed) << "the load was too short to offer Cancel";
            EXPECT_FALSE(box.isVisible());
            const QString text = f.rtb1->doc().text();
            if (thenEsc) {
                EXPECT_EQ(text, "");
            } else {
                EXPECT_TRUE(text.startsWith("Line 1 of a long script.\n")) << text.left(40).toStdString();
                EXPECT_TRUE(text.endsWith("Line 8000 of a long script.\nLast line.")) << text.right(40).toStdString();
                EXPECT_FALSE(text.contains("typed"));
            }
        }
        state.editor.ScriptDirty = 0;
    });
}

// Keys typed as soon as a long load's progress box has gone go to the
// script, in order, and act: Ctrl+End takes the caret to the end, and the
// typed text lands there. They come on the first pass of the event loop
// after the box went, before anything else is delivered, as keys may come
// before the desktop makes the editor's window active again; the box offered
// Cancel and took the keyboard, and gives it back.
TEST_F(DocumentsSessionTest, KeysTypedAsSoonAsALongLoadsBoxHasGoneReachTheScript)
{
    QFile in(dir.filePath("long.rtf"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ");
    for (int i = 1; i <= 8000; ++i)
        in.write("Line " + QByteArray::number(i) + " of a long script.\\par\n");
    in.write("Last line.}");
    in.close();
    run([&](Form1& f) {
        f.activateWindow();
        for (int i = 0; i < 100 && !f.isActiveWindow(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(f.isActiveWindow());
        documents::Form31& box = session.files->form31();
        bool offeredCancel = false, keysPosted = false;
        fake.eventPump.onEveryPass([&](int) {
            offeredCancel = offeredCancel || (box.isVisible() && box.CancelButton->isVisible());
        });
        auto typeAtOnce = [&] {
            QWindow* editorWindow = f.windowHandle();
            QTest::keyClick(editorWindow, Qt::Key_End, Qt::ControlModifier);
            for (const char c : {'x', 'y', 'z'})
                QTest::keyClick(editorWindow, c);
        };
        struct BoxGoes : QObject {
            std::function<void()> gone;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Hide)
                    gone();
                return false;
            }
        } boxGoes;
        boxGoes.gone = [&] {
            if (!std::exchange(keysPosted, true))
                fake.eventPump.at(fake.eventPump.passes() + 1, typeAtOnce);
        };
        box.installEventFilter(&boxGoes);
        // Every look at the clock finds half a second gone: the box offers
        // Cancel, and takes the keyboard, a second into the load.
        fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 2);
        fake.dialogs.chooseFile(dir.filePath("long.rtf"));
        click(f, "LoadText");
        fake.clock.setAdvancePerRead(0);
        fake.eventPump.onEveryPass(nullptr);
        box.removeEventFilter(&boxGoes);
        ASSERT_TRUE(offeredCancel) << "the load was too short to offer Cancel";
        ASSERT_TRUE(keysPosted);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();

        platform::RichText& doc = f.rtb1->doc();
        EXPECT_TRUE(doc.text().startsWith("Line 1 of a long script.\n"));
        EXPECT_TRUE(doc.text().endsWith("Last line.xyz")) << doc.text().right(40).toStdString();
        EXPECT_EQ(doc.selStart(), doc.length());
        EXPECT_TRUE(f.isActiveWindow()) << "the editor has the keyboard back";
        EXPECT_TRUE(f.rtb1->hasFocus());
        state.editor.ScriptDirty = 0;
    });
}
