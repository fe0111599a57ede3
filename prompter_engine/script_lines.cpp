#include "prompter_engine/script_lines.h"

#include "platform/richedit/richtext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace prompter {

int RichTextScriptLines::lineCount() const { return doc_.lineCount(); }
void RichTextScriptLines::layOutThrough(int line) const
{
    if (doc_.layoutMode() != platform::RichText::Layout::DisplayLines)
        return;
    if (line < linesBeforeNext_)
        return;
    // Asked for first, the box measures the paragraphs ahead on its other
    // threads, so the walk below finds them measured.
    (void)doc_.lineIndex(line);
    const QTextDocument* d = doc_.document();
    while (line >= linesBeforeNext_) {
        const QTextBlock b = d->findBlockByNumber(next_);
        if (!b.isValid())
            return;
        // The line of the paragraph's last character: its lines are known.
        linesBeforeNext_ = doc_.lineFromChar(b.position() + std::max(0, b.length() - 2)) + 1;
        ++next_;
    }
}

int RichTextScriptLines::lineIndex(int line) const
{
    layOutThrough(line);
    return doc_.lineIndex(line);
}
bool RichTextScriptLines::hasLine(int line) const
{
    // Every paragraph is at least one line.
    if (line >= 0 && line < doc_.document()->blockCount() && doc_.layoutMode() == platform::RichText::Layout::DisplayLines)
        return true;
    return lineIndex(line) >= 0;
}

int RichTextScriptLines::lineLength(int charIndex) const { return doc_.lineLength(charIndex); }
int RichTextScriptLines::charTop(int charIndex) const
{
    // The top of the character's line, rounded as posFromChar rounds it,
    // without the horizontal position that posFromChar would shape the line for.
    const double y = doc_.lineTop(doc_.lineFromChar(charIndex)) * (zoom_ > 0 ? zoom_ : doc_.zoom());
    return int(std::floor(y + 0.5)) + 1;
}
int RichTextScriptLines::lineFromChar(int charIndex) const { return doc_.lineFromChar(charIndex); }
QString RichTextScriptLines::text() const { return doc_.text(); }

ScriptLines::Markers RichTextScriptLines::markers() const
{
    // Paragraph by paragraph: a long script is never copied whole.
    Markers m;
    for (QTextBlock b = doc_.document()->begin(); b.isValid(); b = b.next()) {
        const QString s = b.text();
        const QChar* c = s.constData();
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (c[i] == QLatin1Char('^'))
                m.bookmarks.push_back(b.position() + int(i));
            else if (c[i] == QLatin1Char('~'))
                m.storyBreaks.push_back(b.position() + int(i));
        }
    }
    return m;
}

CharFont RichTextScriptLines::charFont(int charIndex) const
{
    const int length = doc_.length();
    // A break, or the end of the text, takes the font of the character before it.
    int pos = std::clamp(charIndex, 0, length);
    if (pos >= length || doc_.document()->characterAt(pos) == QChar::ParagraphSeparator)
        pos = std::max(0, pos - 1);
    QTextCursor c(doc_.document());
    c.setPosition(std::min(pos + 1, length));
    const QTextCharFormat f = c.charFormat();
    CharFont out;
    const QStringList families = f.fontFamilies().toStringList();
    out.name = families.isEmpty() ? doc_.defaultFontName() : families.front();
    out.pointSize = f.fontPointSize() > 0 ? f.fontPointSize() : doc_.defaultFontSize();
    return out;
}

IdleLayoutHold::IdleLayoutHold(const platform::RichText& box) : document_(box.document())
{
    QCoreApplication::instance()->installEventFilter(this);
}

IdleLayoutHold::~IdleLayoutHold() { release(); }

void IdleLayoutHold::release()
{
    if (!holding_)
        return;
    holding_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

void IdleLayoutHold::releaseAfterPaint(const QWidget* widget)
{
    paintedBy_ = widget;
    if (!latest_) {
        // Should the widget never paint, the held work must not keep a
        // waiting event loop busy for long.
        latest_ = new QTimer(this);
        latest_->setSingleShot(true);
        connect(latest_, &QTimer::timeout, this, [this] { release(); });
        latest_->start(100);
    }
}

bool IdleLayoutHold::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && paintedBy_ && watched == paintedBy_) {
        release();
        return false;
    }
    // The idle work runs on timers of the document's own objects (its layout).
    if (event->type() != QEvent::Timer)
        return false;
    for (const QObject* o = watched; o; o = o->parent())
        if (o == document_)
            return true;
    return false;
}

} // namespace prompter
