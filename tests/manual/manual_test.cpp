/*
 * Checks the rendered user manual PDF, and the tool that renders Markdown into a PDF. readPages
 * runs poppler's pdftotext with -bbox once per page and parses each word with its box in points.
 * Page splits a page's words into body and footer by height, and groups body words into lines by
 * their baseline. expectWholePages holds the checks that every rendering must pass: numbered
 * footers, text inside the margins, every source word present, and headings in order above their
 * text. ManualPdf loads the built manual once per suite and looks for the captions, keys and
 * setting texts that the application's own tables produce; ManualTool runs the tool as a process
 * on sources of its own.
 */
#include "editor/editor_command_table.h"
#include "setup/form3.h"
#include "setup/form8.h"
#include "setup/setup_settings.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pdf_reader.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points per millimetre: 72 points per inch over 25.4 mm per inch, about 2.835, so 19 * kMm is
// about 53.9 pt.
constexpr double kMm = 72 / 25.4;

struct Word {
    QString text;
    QRectF box;
};

struct Page {
    QSizeF size;
    QList<Word> words;

    // The page's footer lies in its last 19 mm, everything else above it.
    bool inFooter(const Word& w) const { return w.box.top() > size.height() - 19 * kMm; }
    // Keeps pdftotext's word order and joins the words with single spaces, because the footer is
    // compared with an exact string.
    QString join(bool footer) const
    {
        QStringList parts;
        for (const Word& w : words)
            if (inFooter(w) == footer)
                parts << w.text;
        return parts.join(u' ');
    }
    QString body() const { return join(false); }
    QString footer() const { return join(true); }
    // The body's lines, top to bottom: words on one baseline, a table's
    // row of cells included.
    QStringList lines() const
    {
        // Each row is keyed by the bottom of the word that opened it, and a later word joins it if
        // its bottom lies within 2 pt of that key. For example, with a key of 100.0, a word at
        // 101.5 joins the row, but one at 102.5 opens a new row.
        QList<std::pair<double, QStringList>> rows;
        for (const Word& w : words) {
            if (inFooter(w))
                continue;
            auto row = std::find_if(rows.begin(), rows.end(),
                                    [&](const auto& r) { return std::abs(r.first - w.box.bottom()) < 2; });
            if (row == rows.end())
                rows.append({w.box.bottom(), {w.text}});
            else
                row->second << w.text;
        }
        // Rows are sorted top to bottom; the sort is stable and only moves whole rows, so the
        // words inside each row stay in the file's order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList out;
        for (const auto& row : rows)
            out << row.second.join(u' ');
        return out;
    }
};

QString unescape(QString s)
{
    // &amp; is replaced last, so "&amp;lt;" becomes the literal "&lt;" and not "<".
    s.replace("&apos;", "'").replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
    return s;
}

// Each page's words as poppler finds them on the page, with their boxes in
// points: what lies off the page is not there, and nothing is joined across
// a line's end.
QList<Page> readPages(const QString& pdf)
{
    QList<Page> pages;
    const int count = testsupport::pdfPages(pdf);
    // Static, so the patterns are compiled once for all calls.
    static const QRegularExpression pageSize(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // One pdftotext run per page, numbered from 1, so each page's size and words come from output
    // of their own. If the page element is not matched, the captures are empty and the size comes
    // out as 0 by 0.
    for (int n = 1; n <= count; ++n) {
        const QString html = testsupport::runTool(
            "pdftotext", {"-bbox", "-f", QString::number(n), "-l", QString::number(n), pdf, "-"});
        Page page;
        const auto size = pageSize.match(html);
        page.size = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // Captures 1 to 4 are xMin, yMin, xMax and yMax, so a box runs from its top-left
            // corner to its bottom-right, with y growing downward.
            page.words.append({unescape(m.captured(5)), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        pages.append(page);
    }
    return pages;
}

QString readText(const QString& path)
{
    QFile f(path);
    // A file that cannot be read gives an empty string, and FewPagesWithEverySectionWholeOnThem
    // fails on that through its isEmpty assertion.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The words of Markdown as a reader sees them.
QString plain(QString line)
{
    // Bold markers, backticks and backslashes go first, then a leading run of hashes, a list dash
    // or a table pipe, then any other pipe becomes a space. For example, "| a | b |" becomes "a
    // b  " and then "a b".
    line.replace("**", "").replace("`", "").replace("\\", "");
    line.replace(QRegularExpression(R"(^\s*(#+|-|\|)\s*)"), "");
    line.replace("|", " ");
    return line.simplified();
}

QHash<QString, int> tokenCounts(const QString& text)
{
    // Tokens are runs of letters and digits, so punctuation splits words: "Ctrl+1" counts as
    // "Ctrl" and "1", and a table rule such as "--- ---" yields no tokens.
    static const QRegularExpression token(R"([\p{L}\p{N}]+)");
    QHash<QString, int> counts;
    for (auto it = token.globalMatch(text); it.hasNext();)
        ++counts[it.next().captured()];
    return counts;
}

struct Section {
    QString heading;
    // The first words of what follows the heading.
    QString opening;
};

QList<Section> sectionsOf(const QString& markdown)
{
    QList<Section> sections;
    const QStringList lines = markdown.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(u'#'))
            continue;
        Section s{plain(lines[i]), {}};
        // Blank lines become empty after plain, so the loop skips them and stops at the first line
        // with words. section(' ', 0, 3) keeps fields 0 to 3, which is at most four words. A
        // heading with nothing after it keeps an empty opening, which any text starts with.
        for (qsizetype j = i + 1; j < lines.size() && s.opening.isEmpty(); ++j)
            s.opening = plain(lines[j]).section(u' ', 0, 3);
        sections.append(s);
    }
    return sections;
}

struct Rendered {
    QList<Page> pages;
    QString source;
};

// The checks every rendering of a source must pass.
void expectWholePages(const Rendered& r)
{
    // An ASSERT in a void function returns at once, so the checks below never index an empty page
    // list.
    ASSERT_FALSE(r.pages.isEmpty());
    const int count = int(r.pages.size());
    QHash<QString, int> found;
    for (int i = 0; i < count; ++i) {
        const Page& page = r.pages[i];
        SCOPED_TRACE(QString("page %1").arg(i + 1).toStdString());
        // Splitting an empty body still gives one element, so a page without body text gets a
        // count of 1 and fails.
        EXPECT_GE(page.body().split(u' ').size(), 10);
        // An exact match, so any other word that lands in a page's last 19 mm makes the page fail.
        EXPECT_EQ(page.footer(), QString("OrvelloLite Manual Page %1 of %2").arg(i + 1).arg(count));
        // Text lies well inside the page: nothing is cut by an edge, and
        // nothing that the clip hides in the margins is in the file.
        const QRectF inside = QRectF(QPointF(), page.size).adjusted(15 * kMm, 15 * kMm, -15 * kMm, -8 * kMm);
        QStringList outside;
        for (const Word& w : page.words)
            if (!inside.contains(w.box))
                outside << w.text;
        EXPECT_TRUE(outside.isEmpty()) << "in the margins: " << outside.join(u' ').toStdString();
        // Footer words count as well, and counts add up over all pages, so a token may be found on
        // any page.
        for (auto [token, n] : tokenCounts(page.body() + u' ' + page.footer()).asKeyValueRange())
            found[token] += n;
    }
    // Every word of the source, as often as the source has it.
    QString words;
    // Each source line goes through plain, so Markdown syntax is not looked for in the PDF.
    for (const QString& line : r.source.split(u'\n'))
        words += plain(line) + u' ';
    QStringList missing;
    // found.value gives 0 for a token that never appeared; the PDF may hold a token more often
    // than the source does, but never less often.
    for (auto [token, n] : tokenCounts(words).asKeyValueRange())
        if (found.value(token) < n)
            missing << token;
    EXPECT_TRUE(missing.isEmpty()) << "missing: " << missing.join(u' ').toStdString();

    // Each heading is a line of its own, in order, straight above the first
    // words of what it heads, and never a page's last line.
    int at = 0;
    // at and from carry over from one section to the next: the search for a heading resumes at the
    // line after the previous heading on that same page. The loop's step resets from to 0 only
    // when it moves on to a later page.
    qsizetype from = 0;
    for (const Section& s : sectionsOf(r.source)) {
        SCOPED_TRACE(s.heading.toStdString());
        QStringList lines;
        qsizetype line = -1;
        for (; at < count; ++at, from = 0) {
            lines = r.pages[at].lines();
            // indexOf needs an exact match, so a heading that shares a line with other words is
            // not found.
            if ((line = lines.indexOf(s.heading, from)) >= 0)
                break;
        }
        ASSERT_LT(at, count) << "heading not found in order";
        from = line + 1;
        EXPECT_LT(from, lines.size()) << "a page ends with the heading";
        // The heading's text must follow straight after it, even across line ends. For example,
        // "Section 3" must be followed by "w3x0 w3x1 w3x2 w3x3".
        EXPECT_TRUE(lines.mid(from).join(u' ').startsWith(s.opening)) << s.opening.toStdString();
    }
}

class ManualPdf : public ::testing::Test {
protected:
    // Without the PDF tools, manual_ stays null; SetUp then skips every test, so no test reads
    // through the null pointer.
    static void SetUpTestSuite()
    {
        if (!testsupport::havePdfTools())
            return;
        // ORVELLO_MANUAL_PDF and ORVELLO_SOURCE_DIR are string-literal macros, so the source path
        // is joined at compile time.
        manual_ = new Rendered{readPages(ORVELLO_MANUAL_PDF), readText(ORVELLO_SOURCE_DIR "/manual/OrvelloLiteManual.md")};
        // Words within a page are joined by spaces and pages are joined by newlines, so a phrase
        // may run across line ends but not across a page break. Footers are left out of the text.
        for (const Page& page : manual_->pages)
            text_ += page.body() + u'\n';
    }
    static void TearDownTestSuite()
    {
        delete manual_;
        manual_ = nullptr;
    }
    void SetUp() override
    {
        if (!testsupport::havePdfTools())
            GTEST_SKIP() << "poppler-utils is not installed";
    }

    // Every missing phrase is collected before the single expectation, so one failure lists them
    // all.
    static void expectMentions(const QStringList& phrases)
    {
        QStringList missing;
        for (const QString& phrase : phrases)
            if (!text_.contains(phrase))
                missing << phrase;
        EXPECT_TRUE(missing.isEmpty()) << "not in the manual: " << missing.join(" | ").toStdString();
    }

    // Static inline members, shared by every test in the suite and filled once by SetUpTestSuite.
    static inline Rendered* manual_ = nullptr;
    static inline QString text_;
};

TEST_F(ManualPdf, FewPagesWithEverySectionWholeOnThem)
{
    ASSERT_TRUE(QFileInfo::exists(ORVELLO_MANUAL_PDF));
    ASSERT_FALSE(manual_->source.isEmpty());
    // The manual must fill at least 4 pages and at most 12.
    EXPECT_GE(manual_->pages.size(), 4);
    EXPECT_LE(manual_->pages.size(), 12);
    expectWholePages(*manual_);
}

TEST_F(ManualPdf, NamesTheEditorsMenusButtonsAndKeysAsTheyShow)
{
    using orvello::EditorMenu;
    for (EditorMenu m : {EditorMenu::Start, EditorMenu::File, EditorMenu::Edit, EditorMenu::Format,
                         EditorMenu::TextColor, EditorMenu::TextBackgroundColor, EditorMenu::Insert, EditorMenu::Help})
        expectMentions({QString::fromUtf8(orvello::editorMenu(m).caption).remove(u'&')});
    // Every command's caption, shortcut and control-face caption must each appear, whenever the
    // table sets them.
    for (const orvello::EditorCommandInfo& c : orvello::editorCommands()) {
        if (c.caption)
            expectMentions({QString::fromUtf8(c.caption)});
        if (c.shortcut)
            expectMentions({QString::fromLatin1(c.shortcut)});
        if (c.control.face.caption)
            expectMentions({QString::fromUtf8(c.control.face.caption)});
    }
    expectMentions({"Editor / Prompter Width", "Min", "Max", "Ctrl+1 to Ctrl+8", "Alt+Page Up", "Alt+Page Down",
                    "Shift+Insert", "Tab"});
}

TEST_F(ManualPdf, NamesEveryKeyAndControlWhilePrompting)
{
    expectMentions({"Space", "Enter", "Up / Down", "Right / Left", "Home / End", "Page Up / Page Down", "Backspace",
                    "F3", "F9", "F10", "Esc", "wheel", "right button", "left button", "knob", "split range",
                    "full range", "F13", "F14", "F15", "F18", "F19", "F22", "F24", "Shift+F22", "Shift+F24",
                    "Shift+F23", "F23", "xmodmap", "/dev/input/js0", "RF wireless", "USB trigger", "Foot controller",
                    "Elapsed", "Remaining", "line slider", "Exit", "Start", "Reset"});
}

TEST_F(ManualPdf, NamesTheSetupWindowsButtonsAndSettings)
{
    fakes::FakePlatform fake;
    orvello::AppState state;
    orvello::SetupWindowHost host;
    orvello::Form8 setup(fake.platform, state, host);
    orvello::Form3 controllers(fake.platform, state);
    // Buttons from the setup window, from the controller window's left column, and the controller
    // window's two Vexel buttons; each caption must appear as the button shows it.
    QList<vexel::VexelButton*> buttons;
    for (vexel::VexelButton* b : setup.buttons())
        buttons << b;
    for (vexel::VexelButton* b : controllers.leftColumn())
        buttons << b;
    buttons << controllers.Vexel1 << controllers.Vexel2;
    for (vexel::VexelButton* b : buttons)
        expectMentions({b->control().Caption()});
    // Every action a jog controller's button offers, as the lists name them.
    const QListWidget* actions = controllers.Button.front();
    for (int i = 0; i < actions->count(); ++i)
        expectMentions({actions->item(i)->text()});

    // Both values of every setting a click switches.
    orvello::Settings s;
    // Each flag is set to 0 and then to 1, so the manual must name the text for both states of
    // each toggle.
    for (int value : {0, 1}) {
        s.AutoLoop = std::int16_t(value);
        s.FullScreenMode = std::int16_t(value);
        s.StartAtCurrentLine = std::int16_t(value);
        s.TurboScroll = std::int16_t(value);
        s.SpeedFullRange = std::int16_t(value);
        s.TimedDisplay = std::int16_t(value);
        expectMentions({orvello::setup::autoLoopText(s), orvello::setup::fullScreenText(s),
                        orvello::setup::firstLineText(s), orvello::setup::turboText(s),
                        orvello::setup::speedRangeText(s), orvello::setup::timedDisplayText(s)});
    }
    for (int mode = 0; mode < 3; ++mode)
        expectMentions({orvello::setup::stepDisplayMode(s).value_or("?")});
    expectMentions({"Save And Exit", "Exit Without Saving", "Default Editor Display Configuration"});
}

TEST_F(ManualPdf, GivesTheCommandLineForTwoDisplays)
{
    expectMentions({"OrvelloLite [L1 T1 W1 H1 L2 T2 W2 H2]", "OrvelloLite 0 0 1920 1080 1920 0 1920 1080",
                    "display 1 (the operator's)", "display 2 (the speaker's)"});
}

// The tool itself, on sources of its own.
class ManualTool : public ::testing::Test {
protected:
    // exitCode stays at -1 when the tool times out or does not exit normally.
    struct Run {
        int exitCode = -1;
        QString errors;
    };

    static Run render(const QString& source, const QString& output)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the tool run without a display. detect_leaks=0 keeps leak
        // reports under AddressSanitizer from changing the tool's exit code and its stderr.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        tool.setProcessEnvironment(env);
        tool.start(ORVELLO_MANUAL_TOOL, {source, output});
        // Waits up to 600000 ms, which is 10 minutes; on a timeout the run is returned with
        // exitCode -1 and no errors.
        if (!tool.waitForFinished(600000))
            return {};
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromLocal8Bit(tool.readAllStandardError())};
    }

    // A fresh temporary folder for each test, removed again when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(ManualTool, SaysWhatItCannotReadOrWriteAndLeavesNoFile)
{
    const QString good = dir.filePath("good.md");
    const QString empty = dir.filePath("empty.md");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# Title\n\nSome text.\n");
        QFile e(empty);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write("\n  \n");
    }
    // Three failures: a source that does not exist, a source holding only whitespace, and an
    // output path in a folder that does not exist. Each must exit with 1, name the file on stderr,
    // and leave no PDF behind.
    const struct {
        QString source, output, named;
    } cases[] = {
        {dir.filePath("missing.md"), dir.filePath("a.pdf"), "missing.md"},
        {empty, dir.filePath("b.pdf"), "empty.md"},
        {good, dir.filePath("no/such/folder/c.pdf"), "c.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        const Run run = render(c.source, c.output);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(c.named)) << run.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.output));
    }
}

TEST_F(ManualTool, KeepsHeadingsParagraphsAndTableRowsWholeAcrossPages)
{
    // Only reading the output needs poppler, so the skip comes before any work is done.
    if (!testsupport::havePdfTools())
        GTEST_SKIP() << "poppler-utils is not installed";
    // Sections of uneven lengths, so that page breaks fall on headings,
    // paragraphs, lists and table rows alike; every table row's cells carry
    // a token of their own.
    QString source = "# A Long Manual\n\nIts opening words come first.\n\n";
    // Builds n unique tokens and a full stop; for example, sentence(3, 2) gives "w3x0 w3x1.", so
    // each word counts exactly once.
    auto sentence = [](int section, int n) {
        QStringList words;
        for (int k = 0; k < n; ++k)
            words << QString("w%1x%2").arg(section).arg(k);
        return words.join(u' ') + u'.';
    };
    for (int i = 1; i <= 22; ++i) {
        source += QString("## Section %1\n\n").arg(i);
        if (i % 5 == 0)
            source += QString("### Part %1\n\n").arg(i);
        // The paragraph has 12 + (i * 37) % 70 words: 49 for i = 1, 86 for i = 2, and 53 for i =
        // 3, scattered between 12 and 81.
        source += sentence(i, 12 + (i * 37) % 70) + "\n\n";
        // Every third section gets a table of five rows. The row token, such as r3y0, appears in
        // both of a row's cells, so a row that is cut in two shows it on two pages.
        if (i % 3 == 0) {
            source += "| Name | Meaning |\n|---|---|\n";
            for (int row = 0; row < 5; ++row)
                source += QString("| r%1y%2 | %3 r%1y%2 |\n").arg(i).arg(row).arg(sentence(100 + i, 4 + (row * 11 + i) % 25));
            source += "\n";
        }
        // Every fourth section gets a list of four items, with 6, 11, 16 and 21 words.
        if (i % 4 == 0) {
            for (int item = 0; item < 4; ++item)
                source += QString("- %1\n").arg(sentence(200 + i * 10 + item, 6 + item * 5));
            source += "\n";
        }
    }
    const QString input = dir.filePath("long.md");
    const QString output = dir.filePath("long.pdf");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
    }
    const Run run = render(input, output);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const Rendered rendered{readPages(output), source};
    EXPECT_GE(rendered.pages.size(), 4);
    expectWholePages(rendered);

    // Both tokens of a row on one page: the row was not cut.
    static const QRegularExpression rowToken(R"(r\d+y\d+)");
    QHash<QString, QList<int>> pagesOfRow;
    // Each word that holds a row token records its page number; a row leaves exactly two entries,
    // one per cell.
    for (int n = 0; n < rendered.pages.size(); ++n)
        for (const Word& w : rendered.pages[n].words)
            if (rowToken.match(w.text).hasMatch())
                pagesOfRow[w.text] << n;
    EXPECT_FALSE(pagesOfRow.isEmpty());
    for (auto [row, pages] : pagesOfRow.asKeyValueRange()) {
        // Exactly two occurrences of each row token, both on one page; a row split across a page
        // break would show two different page numbers.
        EXPECT_EQ(pages.size(), 2) << row.toStdString();
        EXPECT_EQ(pages.first(), pages.last()) << row.toStdString();
    }
}

} // namespace
