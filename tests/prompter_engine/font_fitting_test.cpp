#include "prompter_engine/font_fitting.h"
#include "tests/support/shared_corpus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

using namespace prompter;

namespace {

// Width grows linearly with the point size at a per-font rate.
TextWidthFunction linearWidth(std::map<QString, int> perPoint)
{
    return [perPoint](const QString& name, int size) { return perPoint.at(name) * size; };
}

} // namespace

TEST(FontTestString, IsTheNinetyFourCharacterLine)
{
    EXPECT_EQ(FontTestString.size(), 94);
    EXPECT_EQ(FontTestString.count(QLatin1Char('\\')), 1);
    EXPECT_TRUE(FontTestString.startsWith("ABC"));
    EXPECT_TRUE(FontTestString.endsWith("<>?"));
}

TEST(ScriptFontNames, ReadsTheFontTable)
{
    struct Case {
        const char* rtf;
        std::vector<QString> names;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}\f0\fs24 Hi\par})", {"Arial"}},
        {R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fprq2\fcharset0 Times New Roman;}{\f2\fmodern Courier New;}}\f1 x})",
         {"Arial", "Times New Roman", "Courier New"}},
        // A gap in the numbering ends the list.
        {R"({\rtf1{\fonttbl{\f0\fnil A;}{\f1\fnil B;}{\f3\fnil D;}}\f3 x})", {"A", "B"}},
        {R"({\rtf1\ansi Hello\par})", {}},
        {R"({\rtf1{\fonttbl{\f0\fnil Arial})", {}}, // the table never ends
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptFontNames(c.rtf), c.names) << c.rtf;
}

TEST(FittedFontSize, FindsTheLargestSizeBelowTheTarget)
{
    // 10 px per point; factor 3: target 27 × 10 × 3 - 12 = 798, so 79 fits and 80 does not.
    EXPECT_EQ(fittedFontSize(linearWidth({{"F", 10}}), "F", 3.0), 79);
    // Just above the first coarse step: 54 fits, 55 does not.
    EXPECT_EQ(fittedFontSize(linearWidth({{"F", 10}}), "F", (545.0 + 12) / 270), 54);
    // Between the fine start 44 and 54.
    EXPECT_EQ(fittedFontSize(linearWidth({{"F", 10}}), "F", (465.0 + 12) / 270), 46);
}

TEST(FittedFontSize, StaysWithinItsBounds)
{
    // Even 44 points do not fit: 43.
    EXPECT_EQ(fittedFontSize(linearWidth({{"F", 10}}), "F", 0.5), MinFittedFontSize);
    // 1000 points still fit: 1001.
    EXPECT_EQ(fittedFontSize(linearWidth({{"F", 10}}), "F", 100.0), MaxFittedFontSize);
}

TEST(FittedFontSize, AWidthEqualToTheTargetDoesNotFit)
{
    // Target 100 × 10 - 12 = 988 exactly; from 500 points on the width is 988.
    const TextWidthFunction w = [](const QString&, int size) { return size == 27 ? 100 : (size >= 500 ? 988 : 0); };
    EXPECT_EQ(fittedFontSize(w, "F", 10.0), 499);
}

TEST(RescaleFontSizes, MultipliesEverySizeAndFloors)
{
    struct Case {
        const char* in;
        double magnification;
        const char* out;
    };
    const Case cases[] = {
        {R"(\f0\fs24 Hello)", 2.5, R"(\f0\fs60 Hello)"},
        {R"({\f0\fswiss Arial;}\fs24 x)", 2.5, R"({\f0\fswiss Arial;}\fs60 x)"},
        {R"(\fs24 a\fs24 b)", 80.0 / 27, R"(\fs71 a\fs71 b)"}, // 71.1 floors
        {R"(\fs9\fs10)", 20, R"(\fs180\fs200)"},                // the text grows between hits
        {R"(\fs0 a)", 3, R"(\fs0 a)"},
        {R"(text \\fs24 literal)", 2, R"(text \\fs24 literal)"}, // an escaped backslash is text
        {R"(\\\fs24 x)", 2, R"(\\\fs48 x)"},                     // escaped backslash, then a size
        {R"(end \fs)", 2, R"(end \fs)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rescaleFontSizes(c.in, c.magnification), c.out) << c.in;
}

namespace {

// The rescaling as an edit of the string in place, each size replaced where
// it stands and the search going on after it in the edited text: the
// reference the one-pass rescaling must match byte for byte.
std::string rescaleInPlace(const std::string& rtf, double magnification)
{
    std::string s = rtf;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t p = s.find("\\fs", pos);
        if (p == std::string::npos)
            break;
        const std::size_t q = p + 3;
        std::size_t run = 0;
        while (run <= p && s[p - run] == '\\')
            ++run;
        if (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])) && run % 2 == 1) {
            std::size_t e = q;
            double n = 0;
            while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
                n = n * 10 + (s[e] - '0');
                ++e;
            }
            const double v = std::floor(n * magnification);
            char buf[64];
            if (v < 9.0e18)
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
            else
                std::snprintf(buf, sizeof buf, "%.0f", v);
            s.replace(q, e - q, buf);
        }
        pos = p + 1;
    }
    return s;
}

} // namespace

TEST(RescaleFontSizes, OnePassMatchesTheEditInPlace)
{
    std::string manySizes = R"({\rtf1\ansi{\fonttbl{\f0\fswiss\fcharset0 Arial;}})";
    for (int i = 0; i < 3000; ++i)
        manySizes += "\\pard\\fs" + std::to_string(i % 97) + " line " + std::to_string(i) + "\\par\r\n";
    manySizes += "}";
    const std::string cases[] = {
        "",
        "no sizes at all",
        R"(\fs9 a\fs99 b\fs999 c)",                           // each grows a digit or two
        R"(\fs1\fs2\fs3\fs4\fs5\fs6\fs7\fs8\fs9)",            // hits back to back
        R"({\fonttbl{\f0\fswiss\fs20 Arial;}{\f1\fs8 B;}}\fs24 x)", // sizes inside the font table
        R"({\fs10 {\fs12 {\fs14 deep}}}\fs16)",               // sizes in nested groups
        R"(text \\fs24 looks like a size)",                   // an escaped backslash is text
        R"(\\\fs24 x \\\\fs24 y \\\\\fs24 z)",                // odd and even runs of backslashes
        R"(\'5cfs24 hex-escaped backslash)",
        R"(\fs \fs- \fs-24 \fsx24 \fswiss)",                  // no digits after \fs
        R"(\fs007 leading zeros)",
        R"(\fs24)",                                           // the digits end the text
        R"(a\fs)",
        R"(\fs123456789012345678901234567890 huge)",
        "caf\xc3\xa9 \\fs24 UTF-8 bytes \xff\\fs30",
        manySizes,
    };
    for (double m : {1.0, 0.0, 43.0 / 27, 80.0 / 27, 1001.0 / 27, 2.5})
        for (const std::string& in : cases)
            EXPECT_EQ(rescaleFontSizes(in, m), rescaleInPlace(in, m)) << "magnification " << m << ": " << in.substr(0, 80);
}

TEST(FitScript, TheNarrowestFitDecidesForAllFonts)
{
    const std::string rtf =
        R"({\rtf1{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset0 Times New Roman;}}\f0\fs24 a \f1\fs48 b\par})";
    // Both measure 10 px per point at 27 points (target 798), but "Times New
    // Roman" runs wide from 66 points on: Arial fits 79, Times 65.
    const TextWidthFunction width = [](const QString& name, int size) {
        return 10 * size + (name == "Times New Roman" && size >= 66 ? 1000 : 0);
    };
    const FontFit fit = fitScript(rtf, width, 3.0, "Arial");
    EXPECT_EQ(fit.fittedSizes, (std::vector<int>{79, 65}));
    EXPECT_EQ(fit.smallestSize, 65);
    EXPECT_DOUBLE_EQ(fit.magnification, 65.0 / 27);
    EXPECT_FALSE(fit.usedFallbackFont);
    EXPECT_NE(fit.rescaledRtf.find(R"(\fs57 a)"), std::string::npos);  // floor(24 × 65 / 27)
    EXPECT_NE(fit.rescaledRtf.find(R"(\fs115 b)"), std::string::npos); // floor(48 × 65 / 27)
}

TEST(FitScript, OneFontGivesItsOwnFit)
{
    const FontFit fit = fitScript(R"({\rtf1{\fonttbl{\f0\fnil Arial;}}\fs24 x})", linearWidth({{"Arial", 10}}), 3.0,
                                  "Courier New");
    EXPECT_EQ(fit.smallestSize, 79);
    EXPECT_DOUBLE_EQ(fit.magnification, 79.0 / 27);
}

TEST(FitScript, WithoutAFontTableTheEditorFontIsFitted)
{
    const FontFit fit = fitScript(R"({\rtf1\ansi\fs24 plain\par})", linearWidth({{"Courier New", 10}}), 3.0,
                                  "Courier New");
    EXPECT_TRUE(fit.usedFallbackFont);
    EXPECT_TRUE(fit.fontNames.empty());
    EXPECT_EQ(fit.smallestSize, 79);
    EXPECT_GT(fit.magnification, 0);
    EXPECT_NE(fit.rescaledRtf.find(R"(\fs70 plain)"), std::string::npos);
}

TEST(ScriptFontSizes, ReadsEverySizeOnce)
{
    struct Case {
        const char* rtf;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}\fs26 a\fs44 b\fs26 c\fs9 d\par})", {9, 26, 44}},
        // Text that only looks like a size, and a size with no number, are no sizes.
        {R"({\rtf1 a \\fs24 b\fs c\par})", {}},
        {R"({\rtf1\fs99999999999 x})", {std::numeric_limits<int>::max()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptFontSizes(c.rtf), c.sizes) << c.rtf;
}

// Text is shown at whole pixel sizes: 13 points are 17 pixels in the editor,
// and 13 × 6 = 78 points are 104 pixels on the prompter, 6.12 times wider,
// not 6; a twelfth of a pixel's allowance per 17 pixels for the advances.
TEST(MagnifiedWidthRatio, FollowsTheWholePixelSizes)
{
    EXPECT_NEAR(magnifiedWidthRatio(26, 6.0, 96), 104.0 / 17 * (1 + 1.0 / 136), 1e-12);
    EXPECT_NEAR(magnifiedWidthRatio(24, 6.0, 96), 6.0 * (1 + 1.0 / 128), 1e-12);
    // The magnified size is floored to half points first: 24 × 2.1249 = 50.998
    // half points give 25 points, 33 pixels, where 25.5 would give 34.
    EXPECT_NEAR(magnifiedWidthRatio(24, 2.1249, 96), 33.0 / 16 * (1 + 1.0 / 128), 1e-12);
    EXPECT_EQ(magnifiedWidthRatio(0, 6.0, 96), 0);
}

// The magnification is the fitted one unless a line the editor fills would
// then run past the column; it is then the largest at which no size does, to
// the half point the sizes are rounded to.
TEST(ColumnMagnification, KeepsEverySizeInsideTheColumnAndNoLess)
{
    struct Case {
        const char* what;
        double fitted;
        std::vector<int> sizes;
        ColumnLimit limit;
    };
    const Case cases[] = {
        {"1920 wide, 13 points", 6.07, {26}, {309.5, 1843, 96}},
        {"1920 wide, 12 points", 6.07, {24}, {309.5, 1843, 96}},
        {"3840 wide, mixed sizes", 12.47, {18, 26, 32, 44, 97}, {315.8, 3783, 96}},
        {"120 DPI", 6.07, {20, 26, 33}, {309.5, 1843, 120}},
        {"a column no narrower than the editor's line", 3.1, {26, 32}, {306.4, 953, 96}},
        {"no editor width known", 6.07, {26}, {0, 1843, 96}},
        {"no sizes", 6.07, {}, {309.5, 1843, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double m = columnMagnification(c.fitted, c.sizes, c.limit);
        EXPECT_LE(m, c.fitted);
        const double allowed = c.limit.columnWidth / c.limit.editorLineWidth;
        bool someSizeAtItsLimit = false;
        for (const int n : c.sizes) {
            if (c.limit.editorLineWidth <= 0)
                break;
            EXPECT_LE(magnifiedWidthRatio(n, m, c.limit.dpi), allowed) << n << " half points";
            // Half a point more of this size would run past the column.
            const double nextHalfPoint = (std::floor(n * m) + 1) / n;
            someSizeAtItsLimit = someSizeAtItsLimit || magnifiedWidthRatio(n, nextHalfPoint, c.limit.dpi) > allowed;
        }
        if (m < c.fitted) {
            EXPECT_TRUE(someSizeAtItsLimit) << "kept smaller than the column needs";
        } else {
            EXPECT_EQ(m, c.fitted);
        }
    }
    // Where it binds: 13 points on 1920 pixels are shown at 75 points (100 pixels), not 78.5 (105).
    EXPECT_EQ(std::floor(26 * columnMagnification(6.07, {26}, {309.5, 1843, 96})), 150);
}

TEST(FitScript, KeepsTheMagnificationToTheColumnAndScalesTabStopsByTheTextsGrowth)
{
    const std::string rtf = R"({\rtf1{\fonttbl{\f0\fnil Arial;}}\fs26 a\fs24 b\par})";
    const ColumnLimit column{309.5, 1843, 96};
    const FontFit fit = fitScript(rtf, linearWidth({{"Arial", 10}}), 2.1, "Arial", column);
    EXPECT_EQ(fit.smallestSize, 55);
    EXPECT_DOUBLE_EQ(fit.fittedMagnification, 55.0 / 27);
    EXPECT_DOUBLE_EQ(fit.magnification, fit.fittedMagnification); // well inside the column
    EXPECT_DOUBLE_EQ(fit.textScale,
                     std::max(magnifiedWidthRatio(26, fit.magnification, 96), magnifiedWidthRatio(24, fit.magnification, 96)));

    const FontFit wide = fitScript(rtf, linearWidth({{"Arial", 10}}), 6.2, "Arial", column);
    EXPECT_LT(wide.magnification, wide.fittedMagnification);
    EXPECT_DOUBLE_EQ(wide.magnification, columnMagnification(wide.fittedMagnification, {24, 26}, column));
    EXPECT_LE(wide.textScale, 1843 / 309.5);
    const std::string sizes = "\\fs" + std::to_string(int(std::floor(26 * wide.magnification))) + " a";
    EXPECT_NE(wide.rescaledRtf.find(sizes), std::string::npos);
}

TEST(SurfaceTextWidth, FitsARealFontWithinTheTarget)
{
    const SurfaceTextWidth width;
    const double factor = fitFactor(1920, 40, 17, 3.0);
    EXPECT_NEAR(factor, 1863.0 / (300 + 20 / 3.0), 1e-4);

    const int w27 = width("Arial", 27);
    EXPECT_GT(width("Arial", 54), w27);
    const int size = fittedFontSize(width.function(), "Arial", factor);
    ASSERT_GT(size, MinFittedFontSize);
    ASSERT_LT(size, MaxFittedFontSize);
    const double target = w27 * factor - 12;
    EXPECT_LT(width("Arial", size), target);
    EXPECT_GE(width("Arial", size + 1), target);
}

TEST(FitScript, SurvivesRichTextFromOtherPrograms)
{
    REQUIRE_RTF_CORPUS();
    const QDir corpus(testsupport::rtfCorpusDir());
    const QStringList files = corpus.entryList({QStringLiteral("*.rtf")}, QDir::Files);
    for (const QString& name : files) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const std::string rtf(bytes.constData(), std::size_t(bytes.size()));
        const FontFit fit = fitScript(rtf, [](const QString&, int size) { return 10 * size; }, 3.0, "Arial");
        EXPECT_EQ(fit.smallestSize, 79) << name.toStdString();
        EXPECT_EQ(fit.fittedSizes.size(), std::max<std::size_t>(1, fit.fontNames.size())) << name.toStdString();
    }
}
