// Printing a long script in the editor's own fonts, as a user waits for it:
// the whole program on the real (offscreen) platform, a script of 30,000
// paragraphs (one font, and several fonts and sizes: see bench_scripts.h)
// opened through File > Open, then File > Print with "Font = Editor Font"
// and "Print All Text", to a PDF file. Figures: the print's thread CPU and
// wall time, the PDF's size and pages, per printed line too.
//
// The naive way, in the same run: the same print with every strip sent as a
// picture (pixels, as the printer's image path writes them). It runs on a
// shorter script (BENCH_PRINT_NAIVE_PARAGRAPHS, 3,000 by default: at full
// length it writes half a gigabyte); the ratios compare per printed line.
//
// Goal: the PDF of the 30,000-paragraph print stays within a few tens of MB.
// BENCH_PRINT_PARAGRAPHS sets another length.
#include "bench/bench_clock.h"
#include "bench/bench_goals.h"
#include "app/program_wiring.h"
#include "documents/documents_session.h"
#include "documents/form13.h"
#include "editor/editor_command_table.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"
#include "platform/system/dialogs.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"
#include "startup/form2.h"
#include "shared_state/settings_file.h"
#include "bench_scripts.h"
#include "bench_ui.h"
#include "tests/support/modal_answers.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

namespace {

using benchclock::threadSeconds;
using benchclock::wallSeconds;

// The real printer with every strip sent as a picture.
class PicturePrinter final : public platform::Printer {
public:
    explicit PicturePrinter(platform::QtPrinter& p) : p_(p) {}
    double pageWidth() override { return p_.pageWidth(); }
    double pageHeight() override { return p_.pageHeight(); }
    double twipsPerPixelY() override { return p_.twipsPerPixelY(); }
    void setFont(const QString& n, double s) override { p_.setFont(n, s); }
    double currentX() override { return p_.currentX(); }
    double currentY() override { return p_.currentY(); }
    void setCurrentX(double x) override { p_.setCurrentX(x); }
    void setCurrentY(double y) override { p_.setCurrentY(y); }
    void print(const QString& t, bool e) override { p_.print(t, e); }
    double textWidth(const QString& t) override { return p_.textWidth(t); }
    double textHeight(const QString& t) override { return p_.textHeight(t); }
    void newPage() override { p_.newPage(); }
    void endDoc() override { p_.endDoc(); }
    void paintPicture(const QImage& i, double x, double y, double w, double h) override
    {
        p_.paintPicture(i, x, y, w, h);
    }
    platform::PrinterChoice choice() const override { return p_.choice(); }
    void setChoice(const platform::PrinterChoice& c) override { p_.setChoice(c); }
    void openDocument() override { p_.openDocument(); }
    void abortDoc() override { p_.abortDoc(); }

private:
    platform::QtPrinter& p_;
};

using Figures = std::map<std::string, double>;

// Runs the program once: open the script, print it in the editor's fonts.
Figures measurePrint(bool mixed, int paragraphs, bool pictures)
{
    Figures out;
    QTemporaryDir dir;
    const QString script = dir.path() + "/script.rtf";
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(mixed ? benchscripts::mixedScript(paragraphs) : benchscripts::oneFontScript(paragraphs));
    }
    orvello::Settings s;
    orvello::setDefaultSettings(s, {768, dir.path() + "/"}, 26);
    s.IgnoreTwoDisplayNotice = 1;
    orvello::saveSettings(dir.path() + "/" + orvello::SettingsFileName, s);

    orvello::DesktopServices desktop(QStringLiteral("orvellolite-bench-print"));
    platform::Platform& real = desktop.system.platform();
    benchui::BenchDialogs dialogs;
    dialogs.openPath = script;
    platform::Platform platform{real.clock, real.eventPump, real.screens, real.cursor,
                                real.joystick, real.singleInstance, dialogs, real.clipboard};
    orvello::AppState state;
    platform::QtPrinter& qtPrinter = desktop.printer;
    const QString pdf = dir.path() + "/printed.pdf";
    qtPrinter.setOutputFile(pdf);
    PicturePrinter picturePrinter(qtPrinter);
    platform::Printer& printer = pictures ? static_cast<platform::Printer&>(picturePrinter) : qtPrinter;
    orvello::ProgramWiring program({platform, printer, desktop.converter, &desktop.shell}, state);
    const testsupport::ModalAnswers printOptions([](QWidget& w) {
        if (auto* options = qobject_cast<documents::Form13*>(&w)) {
            options->Option1->click(); // Font = Editor Font
            benchui::click(options->PrintAll);
        }
    });
    orvello::ProgramStart start;
    start.paths = {dir.path(), dir.path() + "/config"};

    QTimer startClicker;
    benchui::pressStartWhenShown(startClicker);

    start.runEditor = [&](orvello::Form1& e) {
        e.commands().run(orvello::EditorCommand::LoadText);
        QApplication::processEvents();
        platform::RichText& doc = e.rtb1->doc();
        doc.setSelStart(0);
        out["lines"] = doc.lineCount();
        const double cpu0 = threadSeconds(), wall0 = wallSeconds();
        e.commands().run(orvello::EditorCommand::Print);
        out["print_ms"] = (threadSeconds() - cpu0) * 1000;
        out["print_wall_ms"] = (wallSeconds() - wall0) * 1000;
        out["pdf_MB"] = QFileInfo(pdf).size() / 1e6;
        out["printer_errors"] = state.dialog.MessageAnswer != 0;
        state.editor.ScriptDirty = 0; // leave without the save question
        return 0;
    };
    program.run(std::move(start));
    out["paragraphs"] = paragraphs;
    out["pdf_KB_per_line"] = out["pdf_MB"] * 1000 / std::max(1.0, out["lines"]);
    out["print_ms_per_1000_lines"] = out["print_ms"] * 1000 / std::max(1.0, out["lines"]);
    return out;
}

int envInt(const char* name, int fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

// Argument 0: the one-font script; 1: the script in several fonts and sizes.
void BM_PrintLongScriptInEditorFonts(benchmark::State& st)
{
    const bool mixed = st.range(0) == 1;
    Figures ours, naive;
    for (auto _ : st) {
        ours = measurePrint(mixed, envInt("BENCH_PRINT_PARAGRAPHS", 30000), false);
        naive = measurePrint(mixed, envInt("BENCH_PRINT_NAIVE_PARAGRAPHS", 3000), true);
    }
    for (const auto& [name, value] : ours)
        st.counters[name] = value;
    for (const auto& [name, value] : naive)
        st.counters["naive_" + name] = value;
    st.counters["pdf_size_naive_over_ours"] = naive["pdf_KB_per_line"] / std::max(1e-9, ours["pdf_KB_per_line"]);
    st.counters["print_time_naive_over_ours"] =
        naive["print_ms_per_1000_lines"] / std::max(1e-9, ours["print_ms_per_1000_lines"]);
    benchgoals::atMost(st, "pdf_MB", 50);
}

} // namespace

BENCHMARK(BM_PrintLongScriptInEditorFonts)->ArgName("mixed")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
