// The paragraph layout must place every line where Qt's own document layout
// places it (the display lines, the prompter's row map and saved positions
// depend on it), after a whole layout and after any edit.
#include "platform/richedit/paragraph_layout.h"

#include "tests/platform/richedit/environment_writes.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>

using platform::ParagraphLayout;

namespace {

struct Para {
    double points;
    int heightType;
    double height;
    Qt::Alignment align;
    const char* text;
};

// Paragraphs of every shape the reader and the editor make.
const Para kParas[] = {
    {12, QTextBlockFormat::SingleHeight, 0, Qt::AlignLeft, "Hello world"},
    {13.5, QTextBlockFormat::SingleHeight, 0, Qt::AlignLeft, "Thirteen and a half points, long enough to wrap over several lines here"},
    {26, QTextBlockFormat::ProportionalHeight, 150, Qt::AlignHCenter, "Proportional one hundred and fifty"},
    {26, QTextBlockFormat::ProportionalHeight, 87, Qt::AlignRight, "Proportional eighty-seven wraps and wraps around the line"},
    {12, QTextBlockFormat::FixedHeight, 20, Qt::AlignLeft, "Fixed twenty wraps around the line and more and more text"},
    {12, QTextBlockFormat::FixedHeight, 5, Qt::AlignHCenter, "Fixed five, smaller than the font"},
    {12, QTextBlockFormat::MinimumHeight, 30, Qt::AlignLeft, "At least thirty wraps around the line and more text"},
    {12, QTextBlockFormat::MinimumHeight, 10, Qt::AlignLeft, "At least ten"},
    {9.5, QTextBlockFormat::SingleHeight, 0, Qt::AlignLeft, ""},
    {17, QTextBlockFormat::SingleHeight, 0, Qt::AlignJustify, "Justified text that is long enough to wrap around the line twice over"},
    {20, QTextBlockFormat::SingleHeight, 0, Qt::AlignLeft, "Averyveryverylongwordthatcannotfitonalineofthiswidthatall and more"},
    {12, QTextBlockFormat::SingleHeight, 0, Qt::AlignLeft, "Tabs\tand\ttabs\tand\ttabs\tacross\tthe\tline"},
};

void fill(QTextDocument& doc, double width, int copies = 1)
{
    doc.setDocumentMargin(1.0);
    QFont f("Arial");
    f.setPointSizeF(12);
    f.setHintingPreference(QFont::PreferNoHinting);
    doc.setDefaultFont(f);
    QTextOption option = doc.defaultTextOption();
    option.setTabStopDistance(48);
    doc.setDefaultTextOption(option);
    doc.setPageSize(QSizeF(width, 8000000));
    QTextCursor c(&doc);
    bool first = true;
    for (int k = 0; k < copies; ++k) {
        for (const Para& p : kParas) {
            QTextBlockFormat bf;
            bf.setAlignment(p.align);
            if (p.heightType != QTextBlockFormat::SingleHeight)
                bf.setLineHeight(p.height, p.heightType);
            QTextCharFormat cf;
            cf.setFontPointSize(p.points);
            if (p.text[0] == 'T') { // bold and italic shape apart
                cf.setFontWeight(QFont::Bold);
                cf.setFontItalic(p.text[1] == 'a');
            }
            if (first) {
                c.setBlockFormat(bf);
                c.setBlockCharFormat(cf);
                first = false;
            } else {
                c.insertBlock(bf, cf);
            }
            c.insertText(QString::fromUtf8(p.text), cf);
        }
    }
}

// Every line's place and extent, and the document's size.
struct Placement {
    QSizeF size;
    std::vector<std::array<double, 5>> lines; // block top, line y, x, height, text start
    bool operator==(const Placement&) const = default;
};

Placement placement(QTextDocument& doc)
{
    Placement p;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    layout->blockBoundingRect(doc.lastBlock()); // finishes either layout
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF br = layout->blockBoundingRect(b);
        const QTextLayout* l = b.layout();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            p.lines.push_back({br.top(), line.y(), line.naturalTextRect().x(), line.height(), double(b.position() + line.textStart())});
        }
    }
    p.size = layout->documentSize(); // exact once every paragraph is laid out
    return p;
}

std::unique_ptr<QTextDocument> ours(double width, int copies = 1)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentLayout(new ParagraphLayout(doc.get()));
    fill(*doc, width, copies);
    return doc;
}

std::unique_ptr<QTextDocument> qts(double width, int copies = 1)
{
    auto doc = std::make_unique<QTextDocument>();
    fill(*doc, width, copies);
    return doc;
}

} // namespace

TEST(ParagraphLayout, PlacesEveryLineAsQtsLayoutAtEveryWidth)
{
    for (double width : {250.3, 97.0, 611.75, 1500.0}) {
        SCOPED_TRACE(width);
        auto a = ours(width);
        auto b = qts(width);
        EXPECT_EQ(placement(*a), placement(*b));
    }
}

// A word wider than the line is broken anywhere, also where it runs on for
// hundreds of lines, changes its format inside, or nearly fits at its end.
TEST(ParagraphLayout, BreaksAWordManyLinesLongAsQtsLayout)
{
    const QString x(3000, u'x');
    QString wide;
    for (int i = 0; i < 400; ++i)
        wide += i % 7 ? QStringLiteral("W") : QStringLiteral("ii");
    const QString hebrew(900, QChar(0x05D0));
    // Each paragraph's runs, a bold one after a plain one.
    const std::vector<std::vector<QString>> paragraphs = {
        {x + QStringLiteral(" and then words that fit")},
        {QStringLiteral("Words first ") + x},
        {wide, wide + QStringLiteral(" next"), QStringLiteral("word")},
        {x.left(1000) + QChar(QChar::SoftHyphen) + x.left(700) + QStringLiteral("   "), QStringLiteral("tail")},
        {hebrew + QStringLiteral(" ") + hebrew},
        {x.left(40), x.left(40), x.left(40), x.left(40) + QStringLiteral("\t") + x.left(300)},
    };
    const auto make = [&](bool ourLayout, double width) {
        auto doc = std::make_unique<QTextDocument>();
        if (ourLayout)
            doc->setDocumentLayout(new ParagraphLayout(doc.get()));
        doc->setDocumentMargin(1.0);
        QFont f("Arial");
        f.setPointSizeF(12);
        f.setHintingPreference(QFont::PreferNoHinting);
        doc->setDefaultFont(f);
        doc->setPageSize(QSizeF(width, 8000000));
        QTextCursor c(doc.get());
        for (std::size_t k = 0; k < paragraphs.size(); ++k) {
            if (k > 0)
                c.insertBlock();
            for (std::size_t r = 0; r < paragraphs[k].size(); ++r) {
                QTextCharFormat cf;
                cf.setFontWeight(r % 2 ? QFont::Bold : QFont::Normal);
                cf.setFontPointSize(r % 2 ? 15 : 12);
                c.insertText(paragraphs[k][r], cf);
            }
        }
        return doc;
    };
    for (double width : {250.3, 97.0, 31.0}) {
        SCOPED_TRACE(width);
        auto a = make(true, width);
        auto b = make(false, width);
        EXPECT_EQ(placement(*a), placement(*b));
    }
}

// Scrolled through, a long script keeps the laid-out lines and glyphs of
// the paragraphs around the view only; those it let go of are laid out
// again when shown, where they were.
TEST(ParagraphLayout, KeepsTheLayoutsOfParagraphsNearTheViewOnly)
{
    constexpr int copies = 400; // 4,800 paragraphs
    auto a = ours(250.3, copies);
    auto b = qts(250.3, copies);
    const Placement expected = placement(*b);
    ASSERT_EQ(placement(*a), expected);
    int kept = 0;
    for (QTextBlock block = a->begin(); block.isValid(); block = block.next())
        kept += block.layout()->lineCount() > 0 ? 1 : 0;
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 2049) << "of " << a->blockCount();

    // Back at the top, and then a paragraph far down on its own.
    EXPECT_EQ(placement(*a), expected);
    for (double y : {3.0, 40.0, 400.0})
        for (double x : {5.0, 120.0})
            EXPECT_EQ(a->documentLayout()->hitTest({x, y}, Qt::FuzzyHit), b->documentLayout()->hitTest({x, y}, Qt::FuzzyHit));
    const QTextBlock far = a->findBlockByNumber(3000);
    EXPECT_EQ(a->documentLayout()->blockBoundingRect(far), b->documentLayout()->blockBoundingRect(b->findBlockByNumber(3000)));
}

TEST(ParagraphLayout, HitTestsAsQtsLayout)
{
    auto a = ours(250.3);
    auto b = qts(250.3);
    const QSizeF size = b->documentLayout()->documentSize();
    for (double y = -5; y < size.height() + 10; y += 1.7) {
        for (double x = -3; x < 260; x += 11.3) {
            for (auto accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                ASSERT_EQ(a->documentLayout()->hitTest({x, y}, accuracy), b->documentLayout()->hitTest({x, y}, accuracy))
                    << x << "," << y << " exact " << (accuracy == Qt::ExactHit);
            }
        }
    }
}

TEST(ParagraphLayout, EditsLeaveTheLayoutAFreshOneWouldMake)
{
    using Edit = std::function<void(QTextCursor&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"type a character", [](QTextCursor& c) { c.setPosition(40); c.insertText("x"); }},
        {"type enough to wrap", [](QTextCursor& c) { c.setPosition(3); c.insertText(QString(" more words").repeated(12)); }},
        {"split a paragraph", [](QTextCursor& c) { c.setPosition(60); c.insertBlock(); }},
        {"join two paragraphs", [](QTextCursor& c) { c.setPosition(11); c.deleteChar(); }},
        {"delete across paragraphs", [](QTextCursor& c) { c.setPosition(20); c.setPosition(300, QTextCursor::KeepAnchor); c.removeSelectedText(); }},
        {"paste paragraphs", [](QTextCursor& c) { c.setPosition(150); c.insertText("one\ntwo\nthree\u2029four"); }},
        {"change line spacing", [](QTextCursor& c) {
             c.setPosition(5);
             QTextBlockFormat f;
             f.setLineHeight(40, QTextBlockFormat::MinimumHeight);
             c.mergeBlockFormat(f);
         }},
        {"change font size", [](QTextCursor& c) {
             c.setPosition(200);
             c.setPosition(420, QTextCursor::KeepAnchor);
             QTextCharFormat f;
             f.setFontPointSize(31);
             c.mergeCharFormat(f);
         }},
        {"empty the document", [](QTextCursor& c) { c.select(QTextCursor::Document); c.removeSelectedText(); }},
        {"one edit block of many", [](QTextCursor& c) {
             c.beginEditBlock();
             for (int i = 0; i < 30; ++i) {
                 c.setPosition(7 * i + 3);
                 c.insertText(i % 4 ? "ab" : "\n");
             }
             c.endEditBlock();
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        auto a = ours(250.3, 3);
        auto b = qts(250.3, 3);
        placement(*a); // totals known before the edit, as in the editor
        QTextCursor ca(a.get());
        QTextCursor cb(b.get());
        edit(ca);
        edit(cb);
        EXPECT_EQ(placement(*a), placement(*b));
    }
}

TEST(ParagraphLayout, DrawsAsQtsLayoutWithASelection)
{
    auto render = [](QTextDocument& doc, const QRectF& clip) {
        QImage image(260, 560, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, Qt::white);
        ctx.clip = clip;
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = QTextCursor(&doc);
        sel.cursor.setPosition(30);
        sel.cursor.setPosition(160, QTextCursor::KeepAnchor);
        sel.format.setBackground(Qt::blue);
        sel.format.setForeground(Qt::yellow);
        ctx.selections.append(sel);
        if (clip.isValid())
            painter.setClipRect(clip);
        doc.documentLayout()->draw(&painter, ctx);
        return image;
    };
    auto a = ours(250.3);
    auto b = qts(250.3);
    for (const QRectF& clip : {QRectF(), QRectF(0, 120, 260, 90)})
        EXPECT_EQ(render(*a, clip), render(*b, clip)) << clip.y();
}

TEST(ParagraphLayout, AnEditReportsOnlyWhatItMoved)
{
    auto doc = ours(250.3, 40);
    const double height = doc->documentLayout()->documentSize().height();
    QRectF updated;
    int sizeChanges = 0;
    QObject::connect(doc->documentLayout(), &QAbstractTextDocumentLayout::update, [&](const QRectF& r) { updated = r; });
    QObject::connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, [&] { ++sizeChanges; });

    // A character that does not change the paragraph's height repaints that paragraph.
    QTextCursor c(doc.get());
    const QTextBlock block = doc->findBlockByNumber(12 * 20); // "Hello world"

    c.setPosition(block.position() + 2);
    c.insertText("x");
    const QRectF br = doc->documentLayout()->blockBoundingRect(block);
    EXPECT_LE(updated.top(), br.top());
    EXPECT_GE(updated.bottom(), br.bottom());
    EXPECT_LT(updated.height(), br.height() + 200);
    EXPECT_EQ(sizeChanges, 0);

    // A new paragraph moves everything below it and grows the document.
    c.insertBlock();
    EXPECT_LE(updated.top(), br.top());
    EXPECT_GT(updated.bottom(), height);
    EXPECT_EQ(sizeChanges, 1);
    EXPECT_GT(doc->documentLayout()->documentSize().height(), height);
}

TEST(ParagraphLayout, ABigChangeIsLaidOutAsFarAsAskedAndTheRestWhenIdle)
{
    auto bigChange = [](QTextDocument& doc) {
        QTextCursor block(&doc);
        block.beginEditBlock(); // one change, as a load or a big paste makes
        fill(doc, 250.3, 200);
        block.endEditBlock();
    };
    auto a = std::make_unique<QTextDocument>();
    auto* layout = new ParagraphLayout(a.get());
    a->setDocumentLayout(layout);
    bigChange(*a);
    // Qt's layout as reference, made in one change with the text typed below.
    auto b = std::make_unique<QTextDocument>();
    QTextCursor once(b.get());
    once.beginEditBlock();
    fill(*b, 250.3, 200);
    QTextCursor(b.get()).insertText("typed ");
    once.endEditBlock();

    // The top of the script is there at once; the size is an estimate meanwhile.
    ASSERT_FALSE(layout->complete());
    const QTextBlock first = a->begin().next();
    EXPECT_EQ(layout->blockBoundingRect(first), b->documentLayout()->blockBoundingRect(b->begin().next()));
    EXPECT_EQ(layout->hitTest({30, 40}, Qt::FuzzyHit), b->documentLayout()->hitTest({30, 40}, Qt::FuzzyHit) - 6);
    EXPECT_FALSE(layout->complete());
    EXPECT_GT(layout->documentSize().height(), 0);

    // Typing at the top meanwhile, and the rest laid out while idle.
    QTextCursor(a.get()).insertText("typed ");
    // Each batch measured on other threads wakes the next step.
    for (int i = 0; i < 10000 && !layout->complete(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(layout->complete());
    // Measured on copies of the paragraphs (on other threads), before any is laid out here.
    const QSizeF reference = b->documentLayout()->documentSize();
    EXPECT_EQ(layout->documentSize(), reference);
    EXPECT_EQ(layout->lineCount(), [&] {
        int lines = 0;
        for (QTextBlock k = b->begin(); k.isValid(); k = k.next())
            lines += k.layout()->lineCount();
        return lines;
    }());
    EXPECT_EQ(placement(*a), placement(*b));
}

// Copies measured away from the document must break where the document's
// own lines break: in scripts of many fonts (more than a font cache keeps
// without being asked), and where only the colour changes inside a pair of
// letters the font would otherwise draw closer together.
TEST(ParagraphLayout, CopiesMeasuredElsewhereBreakAsTheDocumentDoes)
{
    using Build = std::function<void(QTextCursor&, int)>;
    const char* families[] = {"Arial", "Times New Roman", "Courier New", "Verdana", "Georgia"};
    const std::vector<std::pair<const char*, Build>> scripts = {
        {"hundreds of fonts", [&](QTextCursor& c, int i) {
             QTextCharFormat f;
             f.setFontFamilies({QString::fromLatin1(families[i % 5])});
             f.setFontPointSize(8 + (i % 61) * 0.5);
             f.setFontWeight(i % 7 == 0 ? QFont::Bold : QFont::Normal);
             f.setFontItalic(i % 11 == 0);
             f.setFontUnderline(i % 3 == 0);
             c.insertText(QStringLiteral("Paragraph %1 in its own font, AVATAR WAVE To Ty, long enough to wrap around").arg(i), f);
         }},
        {"colour changes inside kerning pairs", [](QTextCursor& c, int i) {
             QTextCharFormat a;
             a.setFontPointSize(20 + i % 5);
             QTextCharFormat b = a;
             b.setForeground(Qt::red);
             for (int k = 0; k < 40; ++k) {
                 c.insertText(QStringLiteral("A"), a);
                 c.insertText(QStringLiteral("V"), b);
                 if (k % 3 == 2)
                     c.insertText(QStringLiteral(" "), a);
             }
         }},
        {"raised and lowered text", [](QTextCursor& c, int i) {
             QTextCharFormat plain;
             plain.setFontPointSize(14);
             QTextCharFormat raised = plain;
             raised.setVerticalAlignment(i % 2 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
             c.insertText(QStringLiteral("E = mc"), plain);
             c.insertText(QStringLiteral("2 and more"), raised);
             c.insertText(QStringLiteral(" words after it, enough of them to need a second line"), plain);
         }},
    };
    for (const auto& [name, build] : scripts) {
        SCOPED_TRACE(name);
        auto make = [&](QTextDocument& doc) {
            fill(doc, 311.5, 0);
            QTextCursor c(&doc);
            c.beginEditBlock(); // one change, as a load makes
            for (int i = 0; i < 320; ++i) {
                if (i > 0)
                    c.insertBlock();
                build(c, i);
            }
            c.endEditBlock();
        };
        auto a = std::make_unique<QTextDocument>();
        auto* layout = new ParagraphLayout(a.get());
        a->setDocumentLayout(layout);
        make(*a);
        auto b = std::make_unique<QTextDocument>();
        make(*b);
        // Every paragraph measured on a copy before any is laid out here.
        const int lines = layout->lineCount();
        ASSERT_TRUE(layout->complete());
        EXPECT_EQ(layout->documentSize(), b->documentLayout()->documentSize());
        int qtLines = 0;
        for (QTextBlock k = b->begin(); k.isValid(); k = k.next())
            qtLines += k.layout()->lineCount();
        EXPECT_EQ(lines, qtLines);
        EXPECT_EQ(placement(*a), placement(*b));
    }
}

// A big change keeps the measures of the paragraphs it left as they were (a
// script read back whole, Replace All, its undo), and only those: not when
// the document's own font changed, nor when its formats were numbered anew.
TEST(ParagraphLayout, ABigChangeKeepsTheMeasuresOfParagraphsItLeftAlone)
{
    auto makeText = [](QTextCursor& c, int paragraphs, bool swapSizes) {
        QTextCharFormat small;
        small.setFontPointSize(12);
        QTextCharFormat big;
        big.setFontPointSize(30);
        for (int i = 0; i < paragraphs; ++i) {
            if (i > 0)
                c.insertBlock();
            c.insertText(QStringLiteral("Paragraph %1 with enough words to wrap around the line at least once").arg(i % 50),
                         (i % 2 == 0) != swapSizes ? small : big);
        }
    };
    struct Case {
        const char* name;
        std::function<void(QTextDocument&)> change;
        int kept; // of 400 paragraphs, before anything asks for more
    };
    const std::vector<Case> cases = {
        {"read back whole", [&](QTextDocument& d) {
             QTextCursor c(&d);
             c.beginEditBlock();
             c.select(QTextCursor::Document);
             c.removeSelectedText();
             makeText(c, 400, false);
             c.endEditBlock();
         }, 400},
        {"every tenth paragraph changed", [](QTextDocument& d) {
             QTextCursor c(&d);
             c.beginEditBlock();
             for (int i = 5; i < 400; i += 10) {
                 c.setPosition(d.findBlockByNumber(i).position() + 3);
                 c.insertText(QStringLiteral("x"));
             }
             c.endEditBlock();
         }, 400 - 40},
        {"paragraphs put in and taken out", [&](QTextDocument& d) {
             QTextCursor c(&d);
             c.beginEditBlock();
             c.setPosition(d.findBlockByNumber(3).position());
             c.insertText(QStringLiteral("new\nnew\n"));
             c.setPosition(d.findBlockByNumber(390).position());
             c.insertText(QStringLiteral("new\n"));
             c.endEditBlock();
         }, 400 - 2},
        {"another font for the document", [](QTextDocument& d) {
             QFont f = d.defaultFont();
             f.setPointSizeF(17);
             d.setDefaultFont(f);
         }, 0},
        {"formats numbered anew", [&](QTextDocument& d) {
             d.clear();
             fill(d, 250.3, 0);
             QTextCursor c(&d);
             c.beginEditBlock();
             makeText(c, 400, true);
             c.endEditBlock();
         }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto make = [&](QTextDocument& d) {
            fill(d, 250.3, 0);
            QTextCursor c(&d);
            c.beginEditBlock();
            makeText(c, 400, false);
            c.endEditBlock();
        };
        auto a = std::make_unique<QTextDocument>();
        auto* layout = new ParagraphLayout(a.get());
        a->setDocumentLayout(layout);
        make(*a);
        layout->lineCount(); // every paragraph measured
        k.change(*a);
        EXPECT_LE(layout->measuredCount(), k.kept + 8); // the few an edit lays out at once
        EXPECT_GE(layout->measuredCount(), k.kept);
        auto b = std::make_unique<QTextDocument>();
        make(*b);
        k.change(*b);
        EXPECT_EQ(layout->documentSize().height() > 0, true);
        EXPECT_EQ(placement(*a), placement(*b));
    }
}

// Until a big change is measured whole, its height is an estimate that holds
// as soon as a sample of it is measured elsewhere, long before the rest (a
// scroll bar's thumb must not jump when the real height replaces it): within
// 2 % for a script of many sizes and lengths.
TEST(ParagraphLayout, TheEstimatedHeightOfABigChangeIsCloseToTheReal)
{
    auto doc = std::make_unique<QTextDocument>();
    auto* layout = new ParagraphLayout(doc.get());
    doc->setDocumentLayout(layout);
    fill(*doc, 311.5, 0);
    QTextCursor c(doc.get());
    c.beginEditBlock();
    std::uint32_t r = 12345;
    auto next = [&r](int n) {
        r = r * 1103515245u + 12345u;
        return int((r >> 8) % std::uint32_t(n));
    };
    const double sizes[] = {10, 11.5, 12, 14, 16, 18, 20, 24, 28, 36};
    for (int i = 0; i < 4000; ++i) {
        QTextCharFormat f;
        f.setFontPointSize(sizes[next(10)]);
        f.setFontFamilies({next(2) ? QStringLiteral("Arial") : QStringLiteral("Times New Roman")});
        if (i > 0)
            c.insertBlock(QTextBlockFormat(), f);
        const int words = next(25) == 0 ? 60 + next(80) : next(12) == 0 ? 0 : 4 + next(12);
        QString text;
        for (int w = 0; w < words; ++w)
            text += QStringLiteral("word%1 ").arg(next(100));
        c.insertText(text, f);
    }
    c.endEditBlock();
    for (int i = 0; i < 10000 && layout->measuredCount() < 200; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double estimate = layout->documentSize().height();
    EXPECT_FALSE(layout->complete());
    layout->lineCount();
    const double real = layout->documentSize().height();
    EXPECT_NEAR(estimate / real, 1.0, 0.02) << estimate << " " << real;
}

// The rest of a big change is measured on other threads while edits go on:
// what an edit changed meanwhile is measured again, whether it kept the
// paragraphs' numbering or not.
TEST(ParagraphLayout, EditsWhileTheRestIsMeasuredElsewhereAreNotLost)
{
    using Edit = std::function<void(QTextDocument&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"a word longer", [](QTextDocument& d) {
             QTextCursor c(d.findBlockByNumber(900));
             c.insertText(QString(" and a good many more words").repeated(6));
         }},
        {"a paragraph split", [](QTextDocument& d) {
             QTextCursor c(d.findBlockByNumber(900));
             c.movePosition(QTextCursor::NextWord);
             c.insertBlock();
         }},
        {"paragraphs joined", [](QTextDocument& d) {
             QTextCursor c(d.findBlockByNumber(900));
             c.movePosition(QTextCursor::EndOfBlock);
             c.deleteChar();
         }},
        {"many paragraphs longer in one edit", [](QTextDocument& d) {
             QTextCursor c(&d);
             c.beginEditBlock();
             for (int i = 800; i < 1000; i += 2) {
                 c.setPosition(d.findBlockByNumber(i).position());
                 c.insertText(QString("more words ").repeated(8));
             }
             c.endEditBlock();
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        auto a = std::make_unique<QTextDocument>();
        auto* layout = new ParagraphLayout(a.get());
        a->setDocumentLayout(layout);
        auto b = std::make_unique<QTextDocument>();
        for (QTextDocument* d : {a.get(), b.get()}) {
            QTextCursor once(d);
            once.beginEditBlock();
            fill(*d, 250.3, 100);
            once.endEditBlock();
        }
        layout->blockBoundingRect(a->begin()); // the top, as a view asks for it
        QCoreApplication::processEvents();       // a batch of the rest starts elsewhere
        edit(*a);
        edit(*b);
        for (int i = 0; i < 10000 && !layout->complete(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(layout->complete());
        EXPECT_EQ(layout->documentSize(), b->documentLayout()->documentSize());
        EXPECT_EQ(placement(*a), placement(*b));
    }
}

namespace {

// A layout of a big change (a load), and Qt's of the same text.
struct BigChange {
    std::unique_ptr<QTextDocument> a = std::make_unique<QTextDocument>();
    std::unique_ptr<QTextDocument> b = std::make_unique<QTextDocument>();
    ParagraphLayout* layout = new ParagraphLayout(a.get());
    std::vector<std::pair<double, double>> shifts; // from, by

    explicit BigChange(int copies) : BigChange([copies](QTextDocument& d) { fill(d, 250.3, copies); }) {}
    explicit BigChange(const std::function<void(QTextDocument&)>& filling)
    {
        a->setDocumentLayout(layout);
        QObject::connect(layout, &ParagraphLayout::placesShifted, [this](double from, double by) { shifts.push_back({from, by}); });
        for (QTextDocument* d : {a.get(), b.get()}) {
            QTextCursor once(d);
            once.beginEditBlock();
            filling(*d);
            once.endEditBlock();
        }
    }
    void finish()
    {
        for (int i = 0; i < 10000 && !layout->complete(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(layout->complete());
    }
    static double top(QTextDocument& d, int block) { return d.documentLayout()->blockBoundingRect(d.findBlockByNumber(block)).top(); }
};

} // namespace

// A paragraph far down a big change (the end after Ctrl+End, the middle
// after a drag of the scroll thumb) is not waited for: it and its
// neighbours are placed where the estimate puts them, as Qt lays them out
// relative to each other. Once what precedes them is measured they all
// move by one distance to Qt's places, and say so.
TEST(ParagraphLayout, AFarParagraphIsPlacedAheadAndMovesToItsExactPlaceLater)
{
    BigChange c(200);
    const int last = c.a->blockCount() - 1;
    const double far = BigChange::top(*c.a, last);
    EXPECT_FALSE(c.layout->complete());
    for (int k = 1; k <= 20; ++k) // its neighbours above, laid out upwards from it
        EXPECT_EQ(BigChange::top(*c.a, last - k) - far, BigChange::top(*c.b, last - k) - BigChange::top(*c.b, last)) << k;
    const QPointF inside(40, BigChange::top(*c.a, last - 3) + 5);
    const QPointF insideQt(40, BigChange::top(*c.b, last - 3) + 5);
    EXPECT_EQ(c.layout->hitTest(inside, Qt::FuzzyHit), c.b->documentLayout()->hitTest(insideQt, Qt::FuzzyHit));
    EXPECT_LE(c.layout->measuredCount(), 30);
    const double placedTop = BigChange::top(*c.a, last - 20); // the first of them

    c.finish();
    ASSERT_EQ(c.shifts.size(), 1u);
    EXPECT_LE(c.shifts[0].first, placedTop);
    EXPECT_EQ(c.shifts[0].second, BigChange::top(*c.b, last - 20) - placedTop);
    EXPECT_EQ(placement(*c.a), placement(*c.b));

    // A view far down, as after a drag of the thumb, is drawn from the paragraphs there alone.
    BigChange d(200);
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext view;
    view.clip = QRectF(0, d.layout->documentSize().height() * 0.6, 300, 200);
    d.layout->draw(&painter, view);
    painter.end();
    EXPECT_LE(d.layout->measuredCount(), 60);
    d.finish();
    EXPECT_EQ(placement(*d.a), placement(*d.b));
}

// Every paragraph whose top is known (laid out in order or placed ahead)
// lies no higher than the one before it.
::testing::AssertionResult knownTopsInOrder(const ParagraphLayout& layout, int blocks)
{
    std::optional<double> last;
    int lastBlock = -1;
    for (int b = 0; b <= blocks; ++b) {
        const std::optional<double> top = layout.placedTop(b);
        if (!top)
            continue;
        if (last && *top < *last)
            return ::testing::AssertionFailure() << "paragraph " << b << " at " << *top << " above paragraph " << lastBlock << " at " << *last;
        last = top;
        lastBlock = b;
    }
    return ::testing::AssertionSuccess();
}

// A view scrolled up from paragraphs placed ahead lays out what it shows
// upwards from them. Where that reaches the height the text laid out in
// order reaches (an estimate that fell short leaves paragraphs between
// them), what was placed ahead moves down to leave those between the room
// their estimate says, and the view with it; they are measured elsewhere
// as the rest is, not by the view. No height is ever claimed by both,
// however far the measuring elsewhere has come.
TEST(ParagraphLayout, TextLaidOutUpwardsMeetsTheTextLaidOutInOrderWhereTheirHeightsMeet)
{
    for (int batches : {1, 2}) { // the sample for the estimate, then a batch of the rest
        SCOPED_TRACE(batches);
        BigChange c(400);
        c.layout->holdBackground(true);
        const int n = c.a->blockCount();
        const double placed = BigChange::top(*c.a, n * 5 / 8); // a drag of the thumb
        for (int k = 0; k < batches; ++k)
            ASSERT_GT(c.layout->stepBackground(), 0);
        ASSERT_TRUE(c.shifts.empty());
        QImage image(300, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext view;
        for (double y = placed; y > -400 && c.shifts.empty() && !HasFailure(); y -= 400) {
            const int before = c.layout->measuredCount();
            view.clip = QRectF(0, y, 300, 400);
            c.layout->draw(&painter, view);
            EXPECT_TRUE(knownTopsInOrder(*c.layout, n)) << "view at " << y;
            EXPECT_LE(c.layout->measuredCount() - before, 60) << "view at " << y; // what a view shows, a few dozen
        }
        painter.end();
        ASSERT_EQ(c.shifts.size(), 1u);
        EXPECT_GT(c.shifts[0].second, 0); // the estimate fell short: the case in question
        c.layout->holdBackground(false);
        c.finish();
        EXPECT_EQ(placement(*c.a), placement(*c.b));
    }
}

// The rest of a big change is measured elsewhere, batch by batch, with
// paragraphs placed ahead shown meanwhile (the end after Ctrl+End). Where
// the text laid out in order reaches their height before reaching them in
// number (an estimate that fell short), they move down to leave room for
// the paragraphs between, which are measured in later batches like the
// rest: taking a batch in measures nothing more here, no height is claimed
// by both, and a point in a paragraph placed ahead, followed as the view
// follows them, stays in that paragraph.
TEST(ParagraphLayout, TakingABatchInMeasuresNothingMoreWhereTheTextLaidOutInOrderReachesParagraphsPlacedAhead)
{
    // Paragraphs far taller than their text and size suggest (lines of a
    // fixed 60 pixels) between ordinary ones: the estimate falls far short.
    BigChange c([](QTextDocument& d) {
        fill(d, 250.3, 10);
        QTextCursor end(&d);
        end.movePosition(QTextCursor::End);
        QTextBlockFormat tall;
        tall.setLineHeight(60, QTextBlockFormat::FixedHeight);
        for (int k = 0; k < 6000; ++k) {
            end.insertBlock(k < 5900 ? tall : QTextBlockFormat());
            end.insertText(QStringLiteral("Cue %1").arg(k));
        }
    });
    c.layout->holdBackground(true);
    const int n = c.a->blockCount();
    const QTextBlock last = c.a->lastBlock();
    double y = BigChange::top(*c.a, n - 1) + 2; // inside the last paragraph
    QImage image(300, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext view;
    view.clip = QRectF(0, y - 300, 300, 400); // the view there, and what it shows above it
    c.layout->draw(&painter, view);
    const auto inLast = [&] {
        const int hit = c.layout->hitTest(QPointF(40, y), Qt::FuzzyHit);
        return hit >= last.position() && hit < last.position() + last.length();
    };
    ASSERT_TRUE(inLast());
    std::size_t followed = 0;
    int steps = 0;
    bool room = false; // they moved down while paragraphs between were not placed
    const auto someNotPlaced = [&] {
        for (int b = 0; b <= n; ++b)
            if (!c.layout->placedTop(b))
                return true;
        return false;
    };
    for (;;) {
        const int before = c.layout->measuredCount();
        const int measured = c.layout->stepBackground();
        if (measured == 0)
            break;
        ++steps;
        EXPECT_LE(c.layout->measuredCount(), before + measured) << steps;
        for (; followed < c.shifts.size(); ++followed) {
            room = room || someNotPlaced();
            if (y >= c.shifts[followed].first)
                y += c.shifts[followed].second;
        }
        EXPECT_TRUE(knownTopsInOrder(*c.layout, n)) << steps;
        EXPECT_TRUE(inLast()) << steps;
        view.clip = QRectF(0, y - 300, 300, 400);
        c.layout->draw(&painter, view);
    }
    painter.end();
    EXPECT_TRUE(room);
    EXPECT_GT(steps, 3);
    ASSERT_TRUE(c.layout->complete());
    EXPECT_EQ(placement(*c.a), placement(*c.b));
}

// Edits near paragraphs placed ahead, and big changes over them, leave the
// layout a fresh one would make once the rest is measured; meanwhile the
// first paragraph placed ahead keeps its place unless the edit took it away.
TEST(ParagraphLayout, EditsAroundParagraphsPlacedAheadLeaveAFreshLayout)
{
    constexpr int kPlaced = 2000;
    struct Case {
        const char* name;
        std::function<void(QTextDocument&)> edit;
        std::optional<int> keeps; // its number after the edit, when it stays where it was
    };
    const std::vector<Case> cases = {
        {"typed into it", [](QTextDocument& d) {
             QTextCursor(d.findBlockByNumber(kPlaced)).insertText(QString("more words ").repeated(12));
         }, kPlaced},
        {"a paragraph put in far above", [](QTextDocument& d) {
             QTextCursor(d.findBlockByNumber(300)).insertBlock();
         }, kPlaced + 1},
        {"joined with the paragraph above it", [](QTextDocument& d) {
             QTextCursor(d.findBlockByNumber(kPlaced)).deletePreviousChar();
         }, std::nullopt},
        {"every paragraph longer in one change", [](QTextDocument& d) {
             QTextCursor c(&d);
             c.beginEditBlock();
             for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
                 c.setPosition(b.position());
                 c.insertText(QStringLiteral("Cue "));
             }
             c.endEditBlock();
         }, kPlaced},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BigChange c(200);
        BigChange::top(*c.a, kPlaced + 10); // placed ahead, then its neighbours above
        const double placed = BigChange::top(*c.a, kPlaced);
        ASSERT_FALSE(c.layout->complete());
        k.edit(*c.a);
        k.edit(*c.b);
        if (k.keeps) {
            EXPECT_EQ(BigChange::top(*c.a, *k.keeps), placed);
        }
        c.finish();
        EXPECT_EQ(placement(*c.a), placement(*c.b));
    }
}

// The measuring threads make their fonts with the environment the program
// set at start: changing it while other threads may read it is not safe, so
// nothing changes it while a script of many fonts is measured.
TEST(ParagraphLayout, MeasuringLeavesTheEnvironmentAlone)
{
    const int before = environmentWrites();
    qunsetenv(""); // refused, and changes nothing: the count sees Qt's calls
    ASSERT_EQ(environmentWrites(), before + 1);
    const char* families[] = {"Arial", "Times New Roman", "Courier New", "Verdana", "Georgia"};
    auto doc = std::make_unique<QTextDocument>();
    auto* layout = new ParagraphLayout(doc.get());
    doc->setDocumentLayout(layout);
    fill(*doc, 400, 0);
    QTextCursor c(doc.get());
    c.beginEditBlock();
    for (int i = 0; i < 3000; ++i) {
        QTextCharFormat f;
        f.setFontFamilies({QString::fromLatin1(families[i % 5])});
        f.setFontPointSize(8 + (i % 40) * 0.5);
        f.setFontWeight(i % 3 == 0 ? QFont::Bold : QFont::Normal);
        if (i > 0)
            c.insertBlock();
        c.insertText(QStringLiteral("Paragraph %1 in a font of its own, long enough to wrap around the line").arg(i), f);
    }
    c.endEditBlock();
    layout->blockBoundingRect(doc->begin()); // the top, as a view asks for it
    QCoreApplication::processEvents();        // the sample and the rest start elsewhere
    layout->lineCount();                      // and every thread measures at once
    for (int i = 0; i < 10000 && !layout->complete(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(environmentWrites(), before + 1);
}

namespace {

// A paragraph of some hundred thousand characters, as a file of one line
// holds them: words of many lengths, kerning pairs, bold and larger runs, a
// colour change inside a word, a word a piece long, tabs; short paragraphs
// around it, as many as make it one big change.
void fillLong(QTextDocument& doc, double width, const QString& extra = {})
{
    fill(doc, width, 0);
    QTextCursor c(&doc);
    c.beginEditBlock();
    c.insertText(QStringLiteral("A short paragraph first."));
    c.insertBlock();
    static const char* const words[] = {"AVATAR", "To", "Ty", "WAVE", "the", "of", "a", "wonderful", "evening,",
                                        "everybody.", "Welcome", "back", "—", "news", "at", "ten", "o’clock;"};
    QTextCharFormat plain, bold, large, red;
    bold.setFontWeight(QFont::Bold);
    large.setFontPointSize(19);
    red.setForeground(Qt::red);
    std::uint32_t seed = 11;
    int word = 0;
    for (int length = 0; length < 150000; ++word) {
        seed = seed * 1664525u + 1013904223u;
        QString w = QString::fromUtf8(words[(seed >> 8) % std::size(words)]);
        const QTextCharFormat& f = word % 23 == 0 ? bold : word % 37 == 0 ? large : plain;
        if (word == 5000)
            w = QString(20000, u'x'); // no blank for longer than a piece
        if (word % 41 == 0) {
            c.insertText(w.left(2), f);
            c.insertText(w.mid(2), red);
        } else {
            c.insertText(w, f);
        }
        c.insertText(word % 97 == 0 ? QStringLiteral("\t") : QStringLiteral(" "), plain);
        length += int(w.size()) + 1;
    }
    c.insertText(extra, plain);
    for (int i = 0; i < 100; ++i) {
        c.insertBlock();
        c.insertText(QStringLiteral("Paragraph %1 after it, long enough to wrap around the line once.").arg(i));
    }
    c.endEditBlock();
}

// Every line's paragraph, first character, x and y, as a layout places them.
std::vector<std::array<double, 4>> linesOf(QTextDocument& doc)
{
    std::vector<std::array<double, 4>> out;
    auto* ours = dynamic_cast<ParagraphLayout*>(doc.documentLayout());
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int n = b.blockNumber();
        if (ours) {
            const double top = ours->origin(n).y();
            for (const ParagraphLayout::LineBox& box : ours->lineBoxes(n))
                out.push_back({double(n), double(box.start), box.x, top + box.y});
        } else {
            const double top = doc.documentLayout()->blockBoundingRect(b).top();
            for (int i = 0; i < b.layout()->lineCount(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                out.push_back({double(n), double(line.textStart()), line.cursorToX(line.textStart()), top + line.y()});
            }
        }
    }
    return out;
}

std::unique_ptr<QTextDocument> longDoc(bool ourLayout, double width, const QString& extra = {})
{
    auto doc = std::make_unique<QTextDocument>();
    if (ourLayout)
        doc->setDocumentLayout(new ParagraphLayout(doc.get()));
    fillLong(*doc, width, extra);
    return doc;
}

} // namespace

// A paragraph far longer than any a person writes is laid out in pieces, its
// own text layout left empty: its lines are where Qt's layout of the whole
// puts them, and so are the paragraphs after it.
TEST(ParagraphLayout, ALongParagraphIsLaidOutInPiecesWhereQtsLayoutPutsItsLines)
{
    const QString hebrew = QString::fromUtf8("שלום לכולם, ערב טוב (and a word or two) מה שלומכם היום? ").repeated(700);
    for (const auto& [width, extra] : {std::pair{250.3, QString()}, std::pair{611.75, QString()}, std::pair{311.5, hebrew}}) {
        SCOPED_TRACE(width);
        auto a = longDoc(true, width, extra);
        auto b = longDoc(false, width, extra);
        ASSERT_GT(a->findBlockByNumber(1).length(), ParagraphLayout::kLongParagraph);
        EXPECT_EQ(linesOf(*a), linesOf(*b));
        EXPECT_EQ(a->documentLayout()->documentSize(), b->documentLayout()->documentSize());
        EXPECT_EQ(a->findBlockByNumber(1).layout()->lineCount(), 0);
        EXPECT_EQ(static_cast<ParagraphLayout*>(a->documentLayout())->lineCount(), int(linesOf(*b).size()));
    }
}

// Measured on a copy elsewhere, as the rest of a script is, a long
// paragraph breaks as it does laid out here.
TEST(ParagraphLayout, ALongParagraphMeasuredElsewhereBreaksAsHere)
{
    auto a = longDoc(true, 311.5);
    auto* layout = static_cast<ParagraphLayout*>(a->documentLayout());
    auto b = longDoc(false, 311.5);
    layout->holdBackground(true);
    ASSERT_FALSE(layout->complete());
    while (layout->stepBackground() > 0) {
    }
    ASSERT_TRUE(layout->complete());
    EXPECT_EQ(linesOf(*a), linesOf(*b));
}

// Drawn with a selection that crosses from one piece into the next, hit
// and edited, a long paragraph is what Qt's layout of the whole makes of it.
TEST(ParagraphLayout, ALongParagraphDrawsHitsAndEditsAsQtsLayout)
{
    auto a = longDoc(true, 250.3);
    auto b = longDoc(false, 250.3);
    const std::vector<std::array<double, 4>> lines = linesOf(*b);
    // The first line of the third piece or so, where the view looks.
    const auto at = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l[0] == 1 && l[1] > 40000; });
    ASSERT_NE(at, lines.end());
    const double top = (*at)[3] - 60;
    const int selFrom = a->findBlockByNumber(1).position() + int((*at)[1]) - 300;
    auto render = [&](QTextDocument& doc) {
        QImage image(260, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.translate(0, -top);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, Qt::white);
        ctx.clip = QRectF(0, top, 260, 200);
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = QTextCursor(&doc);
        sel.cursor.setPosition(selFrom);
        sel.cursor.setPosition(selFrom + 420, QTextCursor::KeepAnchor);
        sel.format.setBackground(Qt::blue);
        sel.format.setForeground(Qt::yellow);
        ctx.selections.append(sel);
        painter.setClipRect(ctx.clip);
        doc.documentLayout()->draw(&painter, ctx);
        return image;
    };
    EXPECT_EQ(render(*a), render(*b));

    for (double y = top; y < top + 200; y += 2.3)
        for (double x = -3; x < 260; x += 17.1)
            for (auto accuracy : {Qt::FuzzyHit, Qt::ExactHit})
                ASSERT_EQ(a->documentLayout()->hitTest({x, y}, accuracy), b->documentLayout()->hitTest({x, y}, accuracy))
                    << x << "," << y << " exact " << (accuracy == Qt::ExactHit);

    // A word typed in its middle, and a paragraph broken off its end.
    for (QTextDocument* doc : {a.get(), b.get()}) {
        QTextCursor c(doc);
        c.setPosition(selFrom);
        c.insertText(QStringLiteral("inserted "));
        c.setPosition(doc->findBlockByNumber(1).position() + doc->findBlockByNumber(1).length() - 2000);
        c.insertBlock();
    }
    EXPECT_EQ(linesOf(*a), linesOf(*b));
}

// A paragraph laid out while short and grown long after (a load arrives in
// stages) keeps no lines of its short text in its own layout: Qt's caret
// would measure the whole paragraph again at every keystroke.
TEST(ParagraphLayout, AParagraphGrownLongKeepsNoLinesOfItsShortText)
{
    QTextDocument doc;
    doc.setDocumentLayout(new ParagraphLayout(&doc));
    fill(doc, 300, 0);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("A short paragraph. "));
    ASSERT_GT(doc.begin().layout()->lineCount(), 0);
    while (doc.begin().length() <= ParagraphLayout::kLongParagraph)
        c.insertText(QStringLiteral("word ").repeated(4000));
    EXPECT_EQ(doc.begin().layout()->lineCount(), 0);
}

// The line below a place in a long paragraph not measured yet (the view's
// top after a keystroke there) is found laying out its text only so far: the
// whole of it took seconds at every key. It is the line Qt's layout puts there.
TEST(ParagraphLayout, TheLineBelowAPlaceInALongParagraphIsFoundFromItsStartOnly)
{
    auto a = longDoc(true, 250.3);
    auto* layout = static_cast<ParagraphLayout*>(a->documentLayout());
    layout->holdBackground(true);
    auto b = longDoc(false, 250.3);
    const std::vector<std::array<double, 4>> lines = linesOf(*b);
    layout->origin(1); // the paragraph before it is measured to place it
    const int before = layout->measuredCount();
    int tried = 0;
    for (std::size_t i = 0; i + 1 < lines.size() && lines[i + 1][1] < 30000; ++i) {
        if (lines[i][0] != 1 || lines[i + 1][0] != 1)
            continue;
        for (const double y : {lines[i][3], lines[i][3] + 0.5, lines[i + 1][3] - 0.01}) {
            SCOPED_TRACE(testing::Message() << "line at " << lines[i][1] << ", y " << y);
            ASSERT_EQ(layout->lineTopBelow(y), std::optional<double>(lines[i + 1][3]));
            ++tried;
        }
    }
    EXPECT_GT(tried, 100);
    EXPECT_EQ(layout->measuredCount(), before) << "the long paragraph was measured whole";
    layout->holdBackground(false);
}
