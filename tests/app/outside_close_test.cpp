#include "app/outside_close.h"

#include "app/program_wiring.h"
#include "documents/documents_session.h"
#include "documents/form31.h"
#include "editor/form1.h"
#include "editor/form11.h"
#include "editor/form17.h"
#include "platform/richedit/richedit.h"
#include "platform/system/printer.h"
#include "prompter/form23.h"
#include "prompter/form4.h"
#include "shared_state/settings_file.h"
#include "startup/form2.h"
#include "tests/documents/test_editor.h"
#include "tests/platform/richedit/richedit_fixtures.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "tests/support/numbered_script.h"
#include "tests/support/program_rig.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using orvello::OutsideCloseRequest;

namespace {

// The program as the request sees it, with what the request did to it.
struct Program {
    bool runActive = false, closing = false, busy = false, keysOnTheirWay = false;
    int leaves = 0, helperStops = 0, closes = 0;

    OutsideCloseRequest::Program hooks()
    {
        return {[this] { return runActive; }, [this] { ++leaves; },    [this] { ++helperStops; },
                [this] { return closing; },   [this] { return busy; }, [this] { ++closes; },
                [this] { return keysOnTheirWay; }};
    }
};

// What the event loop holds: the request is carried out from there, never
// inside the signal's own call.
void serveEventLoop() { QCoreApplication::sendPostedEvents(); }

} // namespace

TEST(OutsideCloseRequest, ClosesTheMainWindowFromTheEventLoopOnceNothingStandsInTheWay)
{
    enum class Obstacle { None, Run, Dialog };
    const struct {
        const char* name;
        Obstacle obstacle;
        bool whenFree; // the editor's own close, which lets a conversion finish
    } cases[] = {
        {"idle", Obstacle::None, false},
        {"during a run", Obstacle::Run, false},
        {"with a dialog open", Obstacle::Dialog, false},
        {"the editor's, during a load", Obstacle::Dialog, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.runActive = c.obstacle == Obstacle::Run;
        p.busy = c.obstacle == Obstacle::Dialog;
        OutsideCloseRequest r(p.hooks());
        if (c.whenFree)
            r.requestWhenFree();
        else
            r.request();
        EXPECT_EQ(p.helperStops, c.whenFree ? 0 : 1) << "a signal stops a conversion at once";
        EXPECT_EQ(p.closes, 0) << "not inside the signal's call";
        serveEventLoop();
        if (c.obstacle != Obstacle::None) {
            EXPECT_EQ(p.closes, 0);
            EXPECT_TRUE(r.waiting());
            EXPECT_EQ(r.stopsHelpers(), !c.whenFree) << "and one that starts while it waits";
            // Each look asks the run to end: its window may not have been up at the first.
            r.deliver();
            EXPECT_EQ(p.leaves, c.obstacle == Obstacle::Run ? 2 : 0);
            EXPECT_EQ(p.closes, 0);
            p.runActive = p.busy = false; // the run has ended, the dialog was answered
            r.deliver();
        }
        EXPECT_EQ(p.closes, 1);
        EXPECT_FALSE(r.waiting());
        EXPECT_FALSE(r.stopsHelpers());
        r.deliver();
        EXPECT_EQ(p.closes, 1) << "one request, one close";
    }

    // The window manager's close that comes while a signal waits keeps it stopping conversions.
    Program p;
    p.busy = true;
    OutsideCloseRequest r(p.hooks());
    r.request();
    r.requestWhenFree();
    serveEventLoop();
    EXPECT_TRUE(r.stopsHelpers());
    p.busy = false;
    r.deliver();
    EXPECT_FALSE(r.stopsHelpers());
    r.requestWhenFree();
    EXPECT_FALSE(r.stopsHelpers()) << "a later close of the editor's own lets conversions run";
}

// Keys typed before the request on their way to the editor (held until it has
// the keyboard) reach it first, so that the question sees them; a desktop that
// never gives it the keyboard does not keep the program from ending.
TEST(OutsideCloseRequest, ClosesOnceKeysOnTheirWayToTheEditorHaveReachedItOrAfterAWhile)
{
    Program p;
    p.keysOnTheirWay = true;
    OutsideCloseRequest r(p.hooks());
    r.request();
    serveEventLoop();
    r.deliver();
    EXPECT_EQ(p.closes, 0);
    EXPECT_TRUE(r.waiting());
    p.keysOnTheirWay = false;
    r.deliver();
    EXPECT_EQ(p.closes, 1);

    p.keysOnTheirWay = true;
    r.request();
    for (int look = 0; look < OutsideCloseRequest::kMostKeyLooks && p.closes == 1; ++look)
        r.deliver();
    EXPECT_EQ(p.closes, 1) << "waits its looks";
    r.deliver();
    EXPECT_EQ(p.closes, 2);
}

// While the save question or its save dialog is open, a request is the
// question's business: its answer decides, nothing asks a second time.
TEST(OutsideCloseRequest, ARequestDuringTheClosesQuestionLeavesItToTheAnswer)
{
    Program p;
    OutsideCloseRequest r(p.hooks());
    p.closing = true;
    r.request();
    serveEventLoop();
    EXPECT_FALSE(r.waiting());
    EXPECT_EQ(p.closes, 0);

    // A request waiting for a dialog when a close starts asking is taken up by it.
    p.closing = false;
    p.busy = true;
    r.request();
    serveEventLoop();
    ASSERT_TRUE(r.waiting());
    p.closing = true;
    r.deliver();
    EXPECT_FALSE(r.waiting());
    EXPECT_EQ(p.closes, 0);

    // Answered Cancel, the editor stays; a new request asks again.
    p.closing = p.busy = false;
    r.request();
    serveEventLoop();
    EXPECT_EQ(p.closes, 1);
}

namespace {

using namespace orvello;

// Input posted to a window, which hands it on as the desktop's: keys to its
// focus widget, clicks to the widget under the pointer.
void postKey(QWindow* w, Qt::Key k, Qt::KeyboardModifiers mods = {}, const QString& text = {})
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, k, mods, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, k, mods, text));
}

void postClick(QWidget& target, QPoint at)
{
    QWidget* window = target.window();
    const QPointF local = target.mapTo(window, at), global = target.mapToGlobal(at);
    QCoreApplication::postEvent(window->windowHandle(), new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(window->windowHandle(), new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// The processing window of a run being prepared.
bool processingShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<prompter::Form23*>(w) && w->isVisible())
            return true;
    return false;
}

// The whole program on fakes, wired as the real program is: a close the
// editor cannot serve at once is handed to the program's request.
class EditorCloseWaits : public testsupport::ProgramRig {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        testsupport::fakeProgramScreen(fake, 200000);
        fake.eventPump.deliverQtEvents(true);
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, testsupport::programSettings(dir.path())));
        testsupport::startInDir(start, dir.path(), scenario);
        program.documents().recentFilesFolder = [this] { return dir.path() + "/"; };
        start.prepareEditor = [this](Form1& editor) {
            editor_ = &editor;
            editor.setShutDownHook([this] { ++shutDowns; });
        };
        testsupport::clickStartWindowStart(fake);
    }
    void TearDown() override
    {
        fake.eventPump.onEveryPass({});
        fake.clock.setAdvancePerRead(0);
        testsupport::ProgramRig::TearDown();
    }

    documents::Form31& progressBox() { return program.documents().files->form31(); }

    // What the event loop holds runs, as the real pump runs it.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }

    // The request's next look, as its retry would make it once the command is over.
    void lookAgain()
    {
        request.deliver();
        settle();
    }

    Form1* editor_ = nullptr;
    platform::QtPrinter printer;
    FakeConverter converter;
    ProgramWiring program{{fake.platform, printer, converter}, state};
    OutsideCloseRequest& request = program.outsideClose();
    int shutDowns = 0;
    std::vector<QString> textAsked; // the editor's text whenever the save question asked
    testsupport::ModalAnswers modalAnswers{[this](QWidget& w) {
        if (auto* q = qobject_cast<Form17*>(&w)) {
            textAsked.push_back(editor_->rtb1->doc().text());
            QTest::mouseClick(q->No, Qt::LeftButton, {}, QPoint(20, 10));
        }
    }};
};

// The window manager's close arrives while a long load shows its progress
// (Qt drops it while the box blocks the editor; the editor hears it when it
// is not blocked), or reaches the box itself (Alt+F4 while the box is
// active): it waits for the load to end, whole or cancelled, and is carried
// out then.
class EditorCloseDuringALoad : public EditorCloseWaits {
protected:
    enum class Target { Editor, ProgressBox };

    void closeDuringTheLoad(bool cancel, Target target = Target::Editor)
    {
        const QString script = testsupport::numberedScript(3000, QStringLiteral(" of a long script"));
        const QString path = dir.filePath("long.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        file.close();
        scenario = [&](Form1& f) {
            bool sent = false, cancelled = false, closedMidway = false;
            fake.eventPump.onEveryPass([&](int) {
                settle();
                closedMidway |= shutDowns > 0 || !f.isVisible() || !textAsked.empty();
                documents::Form31& box = progressBox();
                if (!box.isVisible() || !box.CancelButton->isVisible() || !box.CancelButton->isEnabled())
                    return;
                if (!sent) {
                    sent = true;
                    QCloseEvent e;
                    QWindow* window = target == Target::Editor ? f.windowHandle() : box.windowHandle();
                    QCoreApplication::sendEvent(window, &e);
                    closedMidway |= !box.isVisible();
                } else if (cancel && !cancelled) {
                    cancelled = true;
                    box.CancelButton->click();
                }
            });
            // Every look at the clock finds half a second gone: the load is long.
            fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 2);
            fake.dialogs.chooseFile(path);
            f.commands().run(EditorCommand::LoadText);
            fake.clock.setAdvancePerRead(0);
            fake.eventPump.onEveryPass({});

            ASSERT_TRUE(sent);
            EXPECT_EQ(cancelled, cancel);
            EXPECT_FALSE(closedMidway) << "nothing was closed or asked during the load";
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(request.waiting()) << "the close waits";
            EXPECT_EQ(f.rtb1->doc().text(), cancel ? QString() : script) << "all of it or nothing";

            lookAgain();
            EXPECT_EQ(shutDowns, 1);
            EXPECT_FALSE(f.isVisible());
            EXPECT_FALSE(request.waiting());
            // A loaded script is new text: the question asks about all of it.
            // The cancelled load left the editor empty: nothing to ask.
            EXPECT_EQ(textAsked, cancel ? std::vector<QString>{} : std::vector<QString>{script});
        };
        program.run(start);
    }
};

TEST_F(EditorCloseDuringALoad, IsCarriedOutOnceTheLoadHasEnded) { closeDuringTheLoad(false); }

TEST_F(EditorCloseDuringALoad, IsCarriedOutOnceTheLoadIsCancelled) { closeDuringTheLoad(true); }

TEST_F(EditorCloseDuringALoad, OfTheProgressBoxIsTheEditorsAndKeepsTheBox)
{
    closeDuringTheLoad(false, Target::ProgressBox);
}

// A signal while the "Saving" box is up (which is no modal window) waits for
// the save to end; the text is saved by then, so nothing is asked.
TEST_F(EditorCloseWaits, ASignalDuringASaveWaitsAndThenAsksNothing)
{
    const QString saved = dir.filePath("saved.txt");
    scenario = [&](Form1& f) {
        QTest::keyClicks(f.rtb1, "typed");
        ASSERT_EQ(state.editor.ScriptDirty, 1);
        bool signalled = false, closedMidway = false;
        fake.eventPump.onEveryPass([&](int) {
            if (!signalled && progressBox().isVisible()
                && progressBox().Label1->text() == documents::file_texts::kSaving) {
                signalled = true;
                request.request();
            }
            settle();
            closedMidway |= shutDowns > 0 || !f.isVisible() || !textAsked.empty();
        });
        fake.dialogs.chooseFile(saved, 1);
        f.commands().run(EditorCommand::SaveText);
        fake.eventPump.onEveryPass({});

        ASSERT_TRUE(signalled);
        EXPECT_FALSE(closedMidway) << "nothing was closed or asked during the save";
        EXPECT_EQ(state.editor.ScriptDirty, 0);
        EXPECT_TRUE(request.waiting());

        lookAgain();
        EXPECT_TRUE(textAsked.empty()) << "everything was saved";
        EXPECT_EQ(shutDowns, 1);
        EXPECT_FALSE(f.isVisible());
    };
    program.run(start);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "typed");
}

// Keys typed while a save writes reach the editor only when the save next
// lets events through: they are not in the file, and must leave the script
// changed, whoever started the save. Keys typed before the text is taken go
// into the file. The keys go through Qt's own event queue, as the desktop's
// would.
class KeysDuringASave : public EditorCloseWaits {
protected:
    enum class Start { SaveCommand, SaveButton, SignalDuringTheSave, CloseAnsweredYes, ExitButtonAnsweredYes };
    enum class Keys { BeforeTheTextIsTaken, WhileTheFileIsWritten };

    // To the window, as the desktop sends them: its focus widget takes them.
    void postKeys(Form1& f)
    {
        for (QChar c : QStringLiteral("QQQ"))
            postKey(f.windowHandle(), Qt::Key(c.unicode()), Qt::NoModifier, c);
    }

    static void clickToolbar(Form1& f, EditorCommand command)
    {
        vexel::VexelButton* b = f.button(QString::fromLatin1(editorCommand(command).control.name));
        ASSERT_NE(b, nullptr);
        // A click gives the button the focus, as on the desktop.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    }

    void typeDuringTheSave(Start how, Keys when)
    {
        const QString saved = dir.filePath("saved.txt");
        const bool inFile = when == Keys::BeforeTheTextIsTaken;
        scenario = [&](Form1& f) {
            QTest::keyClicks(f.rtb1, "typed");
            ASSERT_EQ(state.editor.ScriptDirty, 1);
            bool posted = false, signalled = false;
            fake.eventPump.onEveryPass([&](int) {
                const bool saving =
                    progressBox().isVisible() && progressBox().Label1->text() == documents::file_texts::kSaving;
                if (how == Start::SignalDuringTheSave && saving && !signalled) {
                    signalled = true;
                    request.request();
                }
                // The first events the save lets through after writing are
                // those that came while it wrote.
                if (!posted && (inFile ? saving && !QFile::exists(saved) : QFile::exists(saved))) {
                    posted = true;
                    postKeys(f);
                }
            });
            fake.dialogs.chooseFile(saved, 1);
            const bool closes = how == Start::CloseAnsweredYes || how == Start::ExitButtonAnsweredYes;
            if (closes) {
                // Yes, and Yes again to a second question: then the keys are saved too.
                fake.dialogs.chooseFile(saved, 1);
                fake.dialogs.answer(platform::AnswerYes); // replace the first save's file
                modalAnswers.setAnswer([&](QWidget& w) {
                    if (auto* q = qobject_cast<Form17*>(&w)) {
                        textAsked.push_back(f.rtb1->doc().text());
                        QTest::mouseClick(q->Yes, Qt::LeftButton, {}, QPoint(20, 10));
                    }
                });
                if (how == Start::ExitButtonAnsweredYes)
                    clickToolbar(f, EditorCommand::Exit);
                else
                    f.commands().run(EditorCommand::Exit);
                settle();
            } else if (how == Start::SaveButton) {
                clickToolbar(f, EditorCommand::SaveText);
            } else {
                f.commands().run(EditorCommand::SaveText);
            }
            fake.eventPump.onEveryPass({});
            ASSERT_TRUE(posted);
            EXPECT_EQ(f.rtb1->doc().text(), "typedQQQ") << "the keys reached the editor";

            if (closes) {
                // The close saved, then found text it had not saved: it asked again.
                const std::vector<QString> asked =
                    inFile ? std::vector<QString>{"typed"} : std::vector<QString>{"typed", "typedQQQ"};
                EXPECT_EQ(textAsked, asked);
                EXPECT_EQ(shutDowns, 1);
                return;
            }
            EXPECT_EQ(state.editor.ScriptDirty, inFile ? 0 : 1);
            if (how == Start::SignalDuringTheSave) {
                ASSERT_TRUE(signalled);
                EXPECT_TRUE(request.waiting());
                lookAgain();
            } else {
                f.commands().run(EditorCommand::Exit);
                settle();
            }
            // Answered No: the keys were the operator's to drop.
            const std::vector<QString> asked = inFile ? std::vector<QString>{} : std::vector<QString>{"typedQQQ"};
            EXPECT_EQ(textAsked, asked);
            EXPECT_EQ(shutDowns, 1);
        };
        program.run(start);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const bool closes = how == Start::CloseAnsweredYes || how == Start::ExitButtonAnsweredYes;
        EXPECT_EQ(file.readAll(), inFile || closes ? "typedQQQ" : "typed");
    }
};

TEST_F(KeysDuringASave, TypedBeforeTheTextIsTakenAreSaved)
{
    typeDuringTheSave(Start::SaveCommand, Keys::BeforeTheTextIsTaken);
}

TEST_F(KeysDuringASave, TypedWhileTheFileIsWrittenLeaveTheScriptChangedAndExitAsks)
{
    typeDuringTheSave(Start::SaveCommand, Keys::WhileTheFileIsWritten);
}

TEST_F(KeysDuringASave, TypedWhileASignalWaitsForTheSaveMakeTheSignalsCloseAsk)
{
    typeDuringTheSave(Start::SignalDuringTheSave, Keys::WhileTheFileIsWritten);
}

TEST_F(KeysDuringASave, TypedWhileTheClosesSaveWritesMakeTheCloseAskAgain)
{
    typeDuringTheSave(Start::CloseAnsweredYes, Keys::WhileTheFileIsWritten);
}

TEST_F(KeysDuringASave, TypedWhileTheSaveButtonsSaveWritesLeaveTheScriptChanged)
{
    typeDuringTheSave(Start::SaveButton, Keys::WhileTheFileIsWritten);
}

TEST_F(KeysDuringASave, TypedWhileTheExitButtonsSaveWritesMakeTheCloseAskAgain)
{
    typeDuringTheSave(Start::ExitButtonAnsweredYes, Keys::WhileTheFileIsWritten);
}

TEST_F(KeysDuringASave, TypedBeforeTheClosesSaveTakesTheTextAreSavedAndTheProgramEnds)
{
    typeDuringTheSave(Start::CloseAnsweredYes, Keys::BeforeTheTextIsTaken);
}


// A load and a save let events through while they work: F1, F2 and Start
// then start no run inside them.
TEST_F(EditorCloseWaits, NoRunStartsDuringALoadOrASave)
{
    const QString path = dir.filePath("script.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::numberedScript(300, QStringLiteral(" of a script")).toUtf8());
    file.close();
    scenario = [&](Form1& f) {
        for (EditorCommand command : {EditorCommand::LoadText, EditorCommand::SaveText}) {
            SCOPED_TRACE(command == EditorCommand::LoadText ? "a load" : "a save");
            bool posted = false, processing = false;
            fake.eventPump.onEveryPass([&](int) {
                processing |= processingShown();
                if (!posted && progressBox().isVisible()) {
                    posted = true;
                    postKey(f.windowHandle(), Qt::Key_F1);
                    postKey(f.windowHandle(), Qt::Key_F2);
                    postClick(*f.StartButton, f.StartButton->rect().center());
                }
            });
            fake.dialogs.chooseFile(command == EditorCommand::LoadText ? path : dir.filePath("saved.txt"), 1);
            f.commands().run(command);
            settle();
            fake.eventPump.onEveryPass({});
            ASSERT_TRUE(posted);
            EXPECT_FALSE(processing);
            EXPECT_EQ(program.prompting().form4, nullptr);
            EXPECT_FALSE(progressBox().isVisible());
        }
        EXPECT_EQ(f.rtb1->doc().text(), testsupport::numberedScript(300, QStringLiteral(" of a script")));
    };
    program.run(start);
}

// A close taken just before an F1 that was already on its way (both come in
// one batch from the desktop) asks its question from the event loop: the F1
// starts no run that the question would then ask over.
TEST_F(EditorCloseWaits, AnF1RightBehindACloseStartsNoRun)
{
    const QString text = testsupport::numberedScript(200, QStringLiteral(" of the script"));
    scenario = [&](Form1& f) {
        f.rtb1->doc().replaceSelection(text);
        bool processing = false;
        fake.eventPump.onEveryPass([&](int) { processing |= processingShown(); });
        QCloseEvent close;
        QCoreApplication::sendEvent(f.windowHandle(), &close);
        f.commands().run(EditorCommand::StartBeginning);
        settle();
        fake.eventPump.onEveryPass({});
        EXPECT_FALSE(processing);
        EXPECT_EQ(program.prompting().form4, nullptr);
        EXPECT_EQ(textAsked, std::vector<QString>{text});
        EXPECT_EQ(shutDowns, 1);
    };
    program.run(start);
}

// A close of the editor while F1 prepares the run (the processing window
// measures the script and lets events through) is answered as a signal's:
// the run ends first, then the question asks in the editor that came back.
class CloseWhileARunIsPrepared : public EditorCloseWaits {
protected:
    enum class Close { WindowManager, Quit, Signal };

    void closeWhilePreparing(Close how, SaveQuestionInput answer)
    {
        const QString text = testsupport::numberedScript(600, QStringLiteral(" of the script"));
        const QString saved = dir.filePath("saved.txt");
        scenario = [&](Form1& f) {
            f.rtb1->doc().replaceSelection(text);
            ASSERT_EQ(state.editor.ScriptDirty, 1);
            bool closed = false, askedDuringTheRun = false, endedDuringTheRun = false, ranToItsEnd = false;
            std::vector<bool> editorShownWhenAsked;
            modalAnswers.setAnswer([&](QWidget& w) {
                auto* q = qobject_cast<Form17*>(&w);
                if (!q)
                    return;
                textAsked.push_back(f.rtb1->doc().text());
                editorShownWhenAsked.push_back(f.isVisible());
                vexel::VexelButton* button = answer == SaveQuestionInput::YesClicked  ? q->Yes
                                           : answer == SaveQuestionInput::NoClicked ? q->No
                                                                                      : q->Cancel;
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
            });
            fake.dialogs.chooseFile(saved, 1);
            fake.eventPump.onEveryPass([&](int) {
                const bool running = program.prompting().handOver.RunActive == 1;
                askedDuringTheRun |= running && !textAsked.empty();
                endedDuringTheRun |= running && shutDowns > 0;
                if (!closed && processingShown()) {
                    closed = true;
                    switch (how) {
                    case Close::WindowManager: {
                        QCloseEvent e;
                        QCoreApplication::sendEvent(f.windowHandle(), &e);
                        break;
                    }
                    case Close::Quit: {
                        QEvent quit(QEvent::Quit);
                        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
                        break;
                    }
                    case Close::Signal:
                        request.request();
                        break;
                    }
                    return;
                }
                prompter::Form4* prompter = program.prompting().form4.get();
                if (closed && running && prompter && prompter->run()) {
                    if (request.waiting()) {
                        request.deliver(); // the request's next look, as its retry makes it
                    } else {
                        ranToItsEnd = true; // nothing ends the run: the operator's Esc does
                        leavePrompterRun(program.prompting());
                    }
                }
            });
            f.commands().run(EditorCommand::StartBeginning);
            fake.eventPump.onEveryPass({});

            ASSERT_TRUE(closed) << "the processing window showed";
            EXPECT_FALSE(askedDuringTheRun) << "no question over the processing window or the prompter";
            EXPECT_FALSE(endedDuringTheRun);
            EXPECT_FALSE(ranToItsEnd) << "the close ended the run";
            EXPECT_EQ(program.prompting().handOver.RunActive, 0);
            EXPECT_TRUE(f.isVisible() || shutDowns > 0) << "the editor came back";

            // Unless its retry was quicker.
            lookAgain();
            EXPECT_FALSE(request.waiting());
            EXPECT_EQ(textAsked, std::vector<QString>{text}) << "the question asks once, after the run";
            EXPECT_EQ(editorShownWhenAsked, std::vector<bool>{true});
            const bool ends = answer != SaveQuestionInput::CancelClicked;
            EXPECT_EQ(shutDowns, ends ? 1 : 0);
            EXPECT_EQ(f.isVisible(), !ends);
            EXPECT_EQ(state.editor.ScriptDirty, answer == SaveQuestionInput::YesClicked ? 0 : 1);
        };
        program.run(start);
        EXPECT_EQ(QFile::exists(saved), answer == SaveQuestionInput::YesClicked);
    }
};

TEST_F(CloseWhileARunIsPrepared, ByTheWindowManagerAnsweredNoEndsTheProgramAfterTheRun)
{
    closeWhilePreparing(Close::WindowManager, SaveQuestionInput::NoClicked);
}

TEST_F(CloseWhileARunIsPrepared, ByTheWindowManagerAnsweredYesSavesAndEnds)
{
    closeWhilePreparing(Close::WindowManager, SaveQuestionInput::YesClicked);
}

TEST_F(CloseWhileARunIsPrepared, ByTheWindowManagerAnsweredCancelKeepsTheEditor)
{
    closeWhilePreparing(Close::WindowManager, SaveQuestionInput::CancelClicked);
}

TEST_F(CloseWhileARunIsPrepared, ByAQuitIsAnsweredAfterTheRun)
{
    closeWhilePreparing(Close::Quit, SaveQuestionInput::NoClicked);
}

TEST_F(CloseWhileARunIsPrepared, ByASignalIsAnsweredAfterTheRun)
{
    closeWhilePreparing(Close::Signal, SaveQuestionInput::NoClicked);
}

// Whatever the operator presses or clicks in the editor while F1 prepares the
// run (the processing window lets events through, and measures the editor's
// own text meanwhile) changes nothing in the script and starts no run inside
// the run; one Esc ends the one run. The input comes through the window
// system's queue, as the desktop's does.
class InputWhileARunIsPrepared : public EditorCloseWaits {
protected:
    enum class Input { Space, Letters, SelectAllDelete, Paste, F1, F2, StartButton, BoldButton, Menu, ClickInText };

    static void press(Form1& f, Input input)
    {
        QWindow* w = f.windowHandle();
        auto toolbar = [&f](EditorCommand c) -> QWidget& { return *f.toolbarControl(c); };
        switch (input) {
        case Input::Space:
            postKey(w, Qt::Key_Space, {}, QStringLiteral(" "));
            break;
        case Input::Letters:
            postKey(w, Qt::Key_X, {}, QStringLiteral("X"));
            postKey(w, Qt::Key_Y, {}, QStringLiteral("Y"));
            break;
        case Input::SelectAllDelete:
            postKey(w, Qt::Key_A, Qt::ControlModifier);
            postKey(w, Qt::Key_Delete);
            postKey(w, Qt::Key_Z, {}, QStringLiteral("Z"));
            break;
        case Input::Paste:
            postKey(w, Qt::Key_V, Qt::ControlModifier);
            break;
        case Input::F1:
            postKey(w, Qt::Key_F1);
            break;
        case Input::F2:
            postKey(w, Qt::Key_F2);
            break;
        case Input::StartButton:
            postClick(*f.StartButton, f.StartButton->rect().center());
            break;
        case Input::BoldButton:
            postKey(w, Qt::Key_A, Qt::ControlModifier);
            postClick(toolbar(EditorCommand::Bold), QPoint(5, 5));
            break;
        case Input::Menu: {
            // The Start menu's first item, by its keys: Alt+S, Return.
            postKey(w, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
            postKey(w, Qt::Key_Return);
            break;
        }
        case Input::ClickInText:
            postClick(*f.rtb1->viewport(), QPoint(40, 12));
            postKey(w, Qt::Key_Q, {}, QStringLiteral("Q"));
            break;
        }
    }

    void pressWhilePreparing(Form1& f, Input input)
    {
        const QString text = testsupport::numberedScript(600, QStringLiteral(" of the script"));
        {
            platform::RichText& doc = f.rtb1->doc();
            doc.setText(text);
            doc.setSelStart(doc.lineIndex(40) + 3);
            fake.clipboard.setText(QStringLiteral("pasted"));
            const QByteArray before = doc.textRtf();
            const int dirty = state.editor.ScriptDirty;

            std::vector<QPointer<QWidget>> processing; // every processing window seen
            bool pressed = false;
            int leaves = 0, passesSinceLeave = 0;
            fake.eventPump.onEveryPass([&](int) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (dynamic_cast<prompter::Form23*>(w) && w->isVisible()
                        && std::find(processing.begin(), processing.end(), w) == processing.end())
                        processing.emplace_back(w);
                if (!pressed && !processing.empty()) {
                    pressed = true;
                    press(f, input);
                    return;
                }
                prompter::Form4* prompter = program.prompting().form4.get();
                if (!pressed || !prompter || !prompter->run() || prompter->isHidden())
                    return;
                // Esc once; again only when the run goes on regardless, so that the test ends.
                if (leaves == 0 || ++passesSinceLeave > 2000) {
                    ++leaves;
                    passesSinceLeave = 0;
                    leavePrompterRun(program.prompting());
                }
            });
            f.commands().run(EditorCommand::StartBeginning);
            fake.eventPump.onEveryPass({});
            settle();

            ASSERT_TRUE(pressed) << "the processing window showed";
            EXPECT_EQ(processing.size(), 1u) << "one run";
            EXPECT_EQ(leaves, 1) << "one Esc ended it";
            EXPECT_EQ(program.prompting().handOver.RunActive, 0);
            EXPECT_EQ(doc.textRtf(), before) << "the script is as it was";
            EXPECT_EQ(state.editor.ScriptDirty, dirty);
            EXPECT_TRUE(f.isVisible()) << "the editor is back";
            EXPECT_EQ(shutDowns, 0);

            // The editor takes keys again.
            doc.setSelStart(0);
            QTest::keyClicks(f.rtb1, "ok");
            EXPECT_EQ(doc.text(), QStringLiteral("ok") + text);
        }
    }
};

TEST_F(InputWhileARunIsPrepared, ChangesNothingAndStartsNoSecondRun)
{
    const struct {
        const char* name;
        Input input;
    } cases[] = {
        {"Space", Input::Space},
        {"letters", Input::Letters},
        {"Ctrl+A, Delete and a letter", Input::SelectAllDelete},
        {"Ctrl+V", Input::Paste},
        {"F1", Input::F1},
        {"F2", Input::F2},
        {"the Start button", Input::StartButton},
        {"Ctrl+A and the toolbar's Bold", Input::BoldButton},
        {"the Start menu", Input::Menu},
        {"a click in the text and a letter", Input::ClickInText},
    };
    scenario = [&](Form1& f) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            pressWhilePreparing(f, c.input);
            if (HasFatalFailure())
                return;
        }
    };
    program.run(start);
}

// A request that waits while the Load dialog is open meets a Word document
// chosen there. A signal's stops its conversion before it starts: the load
// ends as a cancelled one, the editor as it was, and the question follows.
// The window manager's close lets the conversion run: the operator can wait.
TEST_F(EditorCloseWaits, ASignalWhileTheLoadDialogIsOpenStopsTheConversionChosenThere)
{
    const QString path = dir.filePath("show.doc");
    QFile word(path);
    ASSERT_TRUE(word.open(QIODevice::WriteOnly));
    // The start of a Word document (a compound file): enough to reach the converter.
    word.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    word.close();
    converter.result = QByteArray("{\\rtf1\\ansi converted\\par}");
    enum class By { Signal, WindowManager };
    By by = By::Signal;
    scenario = [&](Form1& f) {
        for (By b : {By::Signal, By::WindowManager}) {
            by = b;
            SCOPED_TRACE(b == By::Signal ? "a signal" : "the window manager's close");
            f.rtb1->doc().setText(QString());
            QTest::keyClicks(f.rtb1, "typed");
            converter.asked.clear();
            textAsked.clear();
            const auto messagesBefore = fake.dialogs.asked().size();
            fake.dialogs.whileFileDialogOpen = [&](const platform::FileDialogRequest&) {
                if (by == By::Signal) {
                    request.request();
                } else {
                    QCloseEvent e;
                    QCoreApplication::sendEvent(f.windowHandle(), &e);
                }
            };
            fake.dialogs.chooseFile(path);
            fake.dialogs.answer(platform::AnswerNo); // not appended: inserted at the caret
            f.commands().run(EditorCommand::LoadText);
            fake.dialogs.whileFileDialogOpen = {};

            const bool stopped = by == By::Signal;
            EXPECT_EQ(converter.asked.isEmpty(), stopped) << "the conversion never started";
            EXPECT_EQ(f.rtb1->doc().text(), stopped ? QString("typed") : QString("typedconverted"));
            EXPECT_EQ(fake.dialogs.asked().size(), messagesBefore + 1) << "the append question, no failure";
            EXPECT_FALSE(progressBox().isVisible());
            EXPECT_TRUE(textAsked.empty());
            ASSERT_TRUE(request.waiting());

            // The question asks about the editor's text; Cancel keeps it for the next round.
            modalAnswers.setAnswer([&](QWidget& w) {
                if (auto* q = qobject_cast<Form17*>(&w)) {
                    textAsked.push_back(f.rtb1->doc().text());
                    QTest::mouseClick(b == By::Signal ? q->Cancel : q->No, Qt::LeftButton, {}, QPoint(20, 10));
                }
            });
            lookAgain();
            EXPECT_EQ(textAsked, std::vector<QString>{f.rtb1->doc().text()});
            EXPECT_FALSE(request.waiting());
        }
        EXPECT_EQ(shutDowns, 1);
    };
    program.run(start);
}

// A close at any moment of the start-up waits for it, however it comes: a
// signal taken with the click on Start (before the editor exists), before the
// notice shows or while it does, the window manager's close of the start
// window after Start, on screen or arriving once the window has gone (the
// desktop closes the window that had the keyboard when the key was pressed),
// the Exit command right after the notice's OK while its check mark plays on.
// The notice goes as its own close would take it (or never shows), nothing
// else of the start-up waits, and the program ends once it is up, never
// running on without a window.
class CloseDuringTheStartUp : public EditorCloseWaits {
protected:
    enum class Moment {
        SignalAsStartIsClicked,
        SignalBeforeTheNotice,
        SignalWhileTheNoticeShows,
        StartWindowClosedAfterStart,
        StartWindowClosedAfterItWent,
        ExitAfterOk
    };

    void SetUp() override
    {
        EditorCloseWaits::SetUp();
        Settings s = testsupport::programSettings(dir.path());
        s.IgnoreTwoDisplayNotice = 0;
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, s));
    }

    template <class W>
    static W* shown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<W*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    void closeAt(Moment moment)
    {
        bool up = false, closed = false, noticeShown = false, okClicked = false;
        fake.eventPump.onEveryPass([&](int) {
            Form11* notice = shown<Form11>();
            noticeShown |= notice != nullptr;
            if (moment == Moment::SignalAsStartIsClicked) {
                // Taken in the start window's last pass, before there is an
                // editor; looked at once the editor's start-up runs.
                fake.eventPump.deliverQtEvents(true);
                Form2* start = shown<Form2>();
                if (!closed && !editor_ && start && start->StartChoice != 0) {
                    closed = true;
                    request.request();
                    fake.eventPump.deliverQtEvents(false);
                }
                return;
            }
            if (closed || up || !editor_)
                return;
            switch (moment) {
            case Moment::SignalAsStartIsClicked:
                break;
            case Moment::SignalBeforeTheNotice:
                closed = true;
                request.request();
                break;
            case Moment::SignalWhileTheNoticeShows:
                if (notice) {
                    closed = true;
                    request.request();
                }
                break;
            case Moment::StartWindowClosedAfterStart:
                if (Form2* start = shown<Form2>()) {
                    closed = true;
                    QCloseEvent e;
                    QCoreApplication::sendEvent(start->windowHandle(), &e);
                }
                break;
            case Moment::StartWindowClosedAfterItWent:
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* start = qobject_cast<Form2*>(w); start && !start->isVisible() && editor_->isVisible()) {
                        closed = true;
                        QCloseEvent e;
                        QCoreApplication::sendEvent(start, &e);
                    }
                break;
            case Moment::ExitAfterOk:
                if (notice && !okClicked) {
                    okClicked = true;
                    QTest::mouseClick(notice->OK, Qt::LeftButton, {}, QPoint(10, 10));
                } else if (okClicked && !notice) {
                    closed = true;
                    editor_->commands().run(EditorCommand::Exit);
                }
                break;
            }
        });
        scenario = [&](Form1& f) {
            up = true;
            settle();
            ASSERT_TRUE(closed) << "closed during the start-up";
            // The start window goes once the notice has the keyboard.
            EXPECT_EQ(noticeShown, moment == Moment::SignalWhileTheNoticeShows
                                       || moment == Moment::StartWindowClosedAfterItWent || moment == Moment::ExitAfterOk);
            EXPECT_EQ(shown<Form11>(), nullptr) << "nothing of the start-up waits";
            EXPECT_EQ(state.settings.IgnoreTwoDisplayNotice, 0);
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(shutDowns, 0);
            EXPECT_TRUE(request.waiting());

            lookAgain();
            EXPECT_EQ(shutDowns, 1) << "the program ends";
            EXPECT_FALSE(f.isVisible());
        };
        program.run(start);
        fake.eventPump.onEveryPass({});
        EXPECT_TRUE(up) << "the editor came up";
    }
};

TEST_F(CloseDuringTheStartUp, ASignalAsStartIsClicked) { closeAt(Moment::SignalAsStartIsClicked); }

TEST_F(CloseDuringTheStartUp, ASignalBeforeTheNoticeShows) { closeAt(Moment::SignalBeforeTheNotice); }

TEST_F(CloseDuringTheStartUp, ASignalWhileTheNoticeShows) { closeAt(Moment::SignalWhileTheNoticeShows); }

TEST_F(CloseDuringTheStartUp, TheStartWindowsCloseAfterStart) { closeAt(Moment::StartWindowClosedAfterStart); }

TEST_F(CloseDuringTheStartUp, TheStartWindowsCloseAfterItWent) { closeAt(Moment::StartWindowClosedAfterItWent); }

TEST_F(CloseDuringTheStartUp, ExitRightAfterTheNoticesOk) { closeAt(Moment::ExitAfterOk); }

// Keys typed at once after Esc ends a run, at the prompter still on screen
// and at the editor once it is back but still finishing the run, reach the
// editor in order at its caret, at the start of the run's last line.
TEST_F(EditorCloseWaits, KeysTypedRightAfterEscEndsARunReachTheEditor)
{
    scenario = [&](Form1& f) {
        const QString text = testsupport::numberedScript(40, QStringLiteral(" of the script"));
        f.rtb1->doc().setText(text);
        bool escaped = false, typedAtTheEditor = false;
        fake.eventPump.onEveryPass([&](int) {
            prompter::Form4* prompter = program.prompting().form4.get();
            if (!escaped && prompter && prompter->run() && prompter->isVisible()) {
                escaped = true;
                postKey(prompter->windowHandle(), Qt::Key_Escape);
                for (QChar c : QStringLiteral("run"))
                    postKey(prompter->windowHandle(), Qt::Key(c.toUpper().unicode()), {}, c);
            } else if (escaped && !typedAtTheEditor && f.isVisible() && f.busy()) {
                typedAtTheEditor = true;
                for (QChar c : QStringLiteral("word"))
                    postKey(f.windowHandle(), Qt::Key(c.toUpper().unicode()), {}, c);
            }
        });
        f.commands().run(EditorCommand::StartBeginning);
        fake.eventPump.onEveryPass({});
        settle();

        ASSERT_TRUE(escaped);
        EXPECT_TRUE(typedAtTheEditor);
        EXPECT_EQ(program.prompting().handOver.RunActive, 0);
        EXPECT_EQ(f.rtb1->doc().text(), QStringLiteral("runword") + text);
    };
    program.run(start);
}

// Keys typed from the choice of a file until the load's progress box has
// gone are dropped, however late the load serves them: before the box
// shows, while it is up, and after the load stopped serving windows. Keys
// typed once it has gone reach the editor.
TEST_F(EditorCloseWaits, KeysTypedDuringALoadAreDroppedAndThoseAfterItKept)
{
    const QString script = testsupport::numberedScript(3000, QStringLiteral(" of a long script"));
    const QString path = dir.filePath("long.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    scenario = [&](Form1& f) {
        bool loading = false, boxSeen = false;
        int typed = 0;
        const auto type = [&] {
            ++typed;
            postKey(f.windowHandle(), Qt::Key_X, {}, QStringLiteral("x"));
        };
        fake.eventPump.onEveryPass([&](int) {
            documents::Form31& box = progressBox();
            boxSeen |= box.isVisible();
            if (loading && (box.isVisible() || !boxSeen))
                type();
        });
        // Typed as the box goes, served only after it has gone.
        struct AsTheBoxGoes : QObject {
            std::function<void()> typing;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Hide && typing)
                    typing();
                return false;
            }
        } asTheBoxGoes;
        asTheBoxGoes.typing = [&] {
            if (loading)
                type();
        };
        progressBox().installEventFilter(&asTheBoxGoes);
        // Every look at the clock finds half a second gone: the load is long.
        fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 2);
        fake.dialogs.chooseFile(path);
        loading = true;
        f.commands().run(EditorCommand::LoadText);
        loading = false;
        fake.clock.setAdvancePerRead(0);
        fake.eventPump.onEveryPass({});
        postKey(f.windowHandle(), Qt::Key_Y, {}, QStringLiteral("y"));
        settle();

        progressBox().removeEventFilter(&asTheBoxGoes);
        EXPECT_TRUE(boxSeen);
        EXPECT_GT(typed, 2);
        EXPECT_EQ(f.rtb1->doc().text(), QStringLiteral("y") + script);
    };
    program.run(start);
}

} // namespace
