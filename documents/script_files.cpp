#include "documents/script_files.h"

#include "platform/richedit/richtext.h"

#include "platform/system/safe_write.h"
#include "shared_state/file_locations.h"

#include <QFileInfo>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace documents {

ScriptFileType loadTypeOf(const QString& path)
{
    const QString upper = path.toUpper();
    if (upper.endsWith(u"RTF"))
        return RichTextFile;
    if (upper.endsWith(u"TXT"))
        return PlainTextFile;
    if (upper.endsWith(u"DOC") || upper.endsWith(u"DOCX"))
        return WordFile;
    // Macro-enabled documents and templates: only as extensions, or a plain
    // file named, say, "polkadot" would be taken for one.
    for (const char* other : {".DOCM", ".DOT", ".DOTX", ".DOTM"})
        if (upper.endsWith(QLatin1String(other)))
            return WordFile;
    return PlainTextFile;
}

QString folderOf(const QString& path, const QString& oldFolder)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return oldFolder;
    return path.left(slash + 1);
}

QString dialogFolder(const QString& scriptFolder)
{
    if (!scriptFolder.isEmpty() && QFileInfo(scriptFolder).isDir())
        return scriptFolder;
    return orvello::userDocumentsFolder();
}

QString saveBaseOf(const QString& path)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= nameStart)
        return path;
    const QStringView extension = QStringView(path).mid(dot + 1);
    for (const char* known : {"rtf", "txt", "doc", "docx", "docm", "dot", "dotx", "dotm"})
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return path.left(dot);
    return path;
}

namespace {

bool blackOrWhite(const std::optional<platform::Color>& c)
{
    return c && (c->value() == 0 || c->value() == 0xFFFFFF);
}

platform::Color colourOf(const QTextCharFormat& f, platform::Color automatic)
{
    const QBrush b = f.foreground();
    return b.style() != Qt::NoBrush ? platform::Color::fromQColor(b.color()) : automatic;
}

// Walks a text's characters once, front to back, in stretches of one colour,
// read straight from the document so that a long script is neither selected
// a character at a time nor searched for every stretch. A paragraph break
// counts with the colour of its own mark, which is what an empty paragraph
// shows, types in and is saved with.
class ColourWalk {
public:
    ColourWalk(const QTextDocument& doc, platform::Color automatic)
        : automatic_(automatic)
        , block_(doc.begin())
        , it_(block_.begin())
    {
    }

    // Calls take(from, to, colour) for the stretches of [start, end), in
    // order; start never lies before the end of the last call's range.
    template <class Take>
    void visit(int start, int end, Take take)
    {
        while (block_.isValid() && at_ < end) {
            if (!it_.atEnd()) {
                const QTextFragment f = it_.fragment();
                const int fragmentEnd = at_ + f.length();
                if (fragmentEnd > start)
                    take(std::max(at_, start), std::min(fragmentEnd, end), colourOf(f.charFormat(), automatic_));
                if (fragmentEnd > end)
                    return; // the rest of it belongs to the next range
                at_ = fragmentEnd;
                ++it_;
                continue;
            }
            block_ = block_.next();
            if (!block_.isValid())
                return;
            if (at_ >= start)
                take(at_, at_ + 1, colourOf(block_.charFormat(), automatic_));
            ++at_;
            it_ = block_.begin();
        }
    }

private:
    platform::Color automatic_;
    QTextBlock block_;
    QTextBlock::iterator it_;
    int at_ = 0; // where it_ starts, or the block's break once it is at its end
};

// Ranges to recolour, joined where they meet, set in one edit.
class Recolouring {
public:
    void add(int from, int to)
    {
        if (!runs_.empty() && runs_.back().second == from)
            runs_.back().second = to;
        else
            runs_.push_back({from, to});
    }
    void apply(platform::RichText& text, platform::Color target)
    {
        if (runs_.empty())
            return;
        platform::RichText::EditScope edit(text);
        for (const auto& [from, to] : runs_) {
            text.select(from, to - from);
            text.setSelColor(target);
        }
        runs_.clear();
    }

private:
    std::vector<std::pair<int, int>> runs_;
};

// The one colour of a stretch of characters, or none where it mixes them.
class Uniform {
public:
    void see(platform::Color c)
    {
        if (!value_)
            value_ = c;
        else if (*value_ != c)
            mixed_ = true;
    }
    std::optional<platform::Color> colour() const { return mixed_ ? std::nullopt : value_; }

private:
    std::optional<platform::Color> value_;
    bool mixed_ = false;
};

} // namespace

bool blackWhiteFlip(platform::RichText& text, platform::Color source, platform::Color target, int chunkLength,
                    const std::function<bool(int done, int total)>& keepGoing)
{
    const int length = text.length();
    const QTextDocument& doc = *text.document();
    // The empty first paragraph's mark has no place a selection could reach.
    if (const QTextBlock first = doc.begin();
        first.isValid() && first.length() == 1 && colourOf(first.charFormat(), text.defaultColor()) == source) {
        QTextCharFormat f;
        f.setForeground(target.toQColor());
        QTextCursor(text.document()).mergeBlockCharFormat(f);
    }
    text.select(0, length);
    if (length == 0)
        return true;
    Uniform whole;
    ColourWalk(doc, text.defaultColor()).visit(0, length, [&](int, int, platform::Color c) { whole.see(c); });
    if (blackOrWhite(whole.colour())) {
        // A uniform colour that is not the source keeps it.
        if (whole.colour() == source)
            text.setSelColor(target);
        return true;
    }
    // Chunk by chunk, as far as telling how far it is and stopping go; every
    // character and mark of the source colour changes, whatever its chunk.
    chunkLength = std::max(chunkLength, 1);
    ColourWalk walk(doc, text.defaultColor());
    Recolouring recolour;
    std::pair<int, int> last{0, 0};
    for (int i = 0; i <= length; i += chunkLength) {
        const int chunk = std::min(chunkLength, length - i);
        if (chunk <= 0)
            break;
        if (keepGoing && !keepGoing(i, length)) {
            recolour.apply(text, target);
            return false;
        }
        Uniform colour;
        walk.visit(i, i + chunk, [&](int from, int to, platform::Color c) {
            colour.see(c);
            if (c == source)
                recolour.add(from, to);
        });
        last = blackOrWhite(colour.colour()) ? std::pair{i, chunk} : std::pair{i + chunk - 1, 1};
    }
    recolour.apply(text, target);
    // The selection a chunk by chunk, character by character pass would have left.
    text.select(last.first, last.second);
    return true;
}

void RecentFiles::add(const QString& path)
{
    entries_.removeAll(path);
    entries_.prepend(path);
    while (entries_.size() > kKept)
        entries_.removeLast();
}

QByteArray RecentFiles::fileContents() const
{
    QByteArray out;
    for (int i = 0; i < kWritten; ++i) {
        const QByteArray line = i < entries_.size() ? entries_[i].toLocal8Bit() : QByteArray();
        out += line + "\r\n" + line + "\r\n";
    }
    return out;
}

platform::FileWriteResult RecentFiles::write(const QString& filePath) const
{
    return platform::writeFileSafely(filePath, fileContents());
}

} // namespace documents
