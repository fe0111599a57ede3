#include "platform/rtf/rtfwriter.h"

#include "platform/rtf/codepage.h"
#include "platform/rtf/rtfformat.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace platform::rtf {

namespace {

// A run's formatting as table indices, resolved once per Qt format.
struct Run {
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int cf = 0;
    int highlight = 0;
    bool symbolFont = false; // a reader takes its bytes for the font's own glyphs
    // How a reader shows the font's private-use characters, by the name written.
    SymbolArea area = SymbolArea::None;
};

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc), docFont_(doc.defaultFont())
    {
        body_.reserve(doc.characterCount() + doc.characterCount() / 8 + 256);
    }

    QByteArray write(int from, int to)
    {
        const int count = doc_.characterCount();
        from = std::clamp(from, 0, count);
        to = to < 0 ? count : std::clamp(to, from, count);

        body_ += "\\viewkind4\\uc1";
        bool first = true;
        ParaState para;
        for (QTextBlock b = doc_.findBlock(from); b.isValid(); b = b.next()) {
            const int pos = b.position();
            if (pos >= to && !first)
                break;
            const int markPos = pos + b.length() - 1;
            const ParaState p = fromBlockFormat(b.blockFormat());
            if (first || !(p == para)) {
                body_ += "\\pard";
                paraProps(p);
                para = p;
                delimit_ = true;
            }
            first = false;
            const int start = std::max(from, pos);
            const int end = std::min(to, markPos);
            bool wrote = false;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fs = frag.position();
                const int fe = fs + frag.length();
                if (fe <= start || fs >= end)
                    continue;
                const int s = std::max(fs, start);
                const int e = std::min(fe, end);
                const QString fragText = frag.text();
                const QChar* chars = fragText.constData() + (s - fs);
                if (e > s && !anyText(chars, e - s))
                    continue;
                const Run& r = run(frag.charFormatIndex(), frag.charFormat());
                switchTo(r);
                text(chars, e - s, !r.symbolFont, r.area);
                wrote = true;
            }
            if (!wrote && (markPos < to || !anyRun_))
                switchTo(run(b.charFormatIndex(), b.charFormat()));
            if (markPos < to && markPos >= from) {
                body_ += "\\par\r\n";
                delimit_ = false;
            }
            if (markPos + 1 >= to)
                break;
        }
        // A range to the end of the text stops before an empty last
        // paragraph: its look goes along without a break, so that where the
        // range is put in at the end of a text, that paragraph has its own.
        if (const QTextBlock last = doc_.lastBlock(); from < to && to == count - 1 && last.length() == 1) {
            body_ += "\\pard";
            paraProps(fromBlockFormat(last.blockFormat()));
            delimit_ = true;
            switchTo(run(last.charFormatIndex(), last.charFormat()));
        }
        if (!anyRun_) {
            // An empty range past the end still names a font, as the font
            // table's readers expect one.
            const QTextBlock last = doc_.findBlock(std::min(from, count - 1));
            if (last.isValid())
                switchTo(run(last.charFormatIndex(), last.charFormat()));
        }
        body_ += "}\r\n";

        QByteArray out;
        out.reserve(body_.size() + 256);
        out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
        for (size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fnil\\fcharset0 ";
            out += fontName(fonts_[i]);
            out += ";}";
        }
        out += "}\r\n";
        if (!colours_.empty()) {
            out += "{\\colortbl ;";
            for (QRgb c : colours_) {
                out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c))
                    + "\\blue" + QByteArray::number(qBlue(c)) + ';';
            }
            out += "}\r\n";
        }
        out += body_;
        return out;
    }

private:
    void paraProps(const ParaState& p)
    {
        switch (p.align) {
        case Align::Left: break;
        case Align::Center: body_ += "\\qc"; break;
        case Align::Right: body_ += "\\qr"; break;
        case Align::Justify: body_ += "\\qj"; break;
        }
        if (p.lineSpacing != 0) {
            body_ += "\\sl" + QByteArray::number(p.lineSpacing);
            body_ += p.lineMultiple ? "\\slmult1" : "\\slmult0";
        }
    }

    // Keyed by the document's format index: each distinct format is resolved once.
    const Run& run(int key, const QTextCharFormat& format)
    {
        auto it = runs_.find(key);
        if (it != runs_.end())
            return it->second;
        const CharFormatSpec spec = fromCharFormat(format, docFont_);
        Run r;
        QString family = fontTableName(spec.family);
        if (family.isEmpty())
            family = fontTableName(docFont_.family());
        if (family.isEmpty())
            family = QStringLiteral("Arial");
        r.font = fontIndex(family);
        r.area = symbolAreaOfFont(family);
        r.symbolFont = bytesAreGlyphs(r.area, false);
        r.halfPoints = spec.halfPoints;
        r.bold = spec.bold;
        r.italic = spec.italic;
        r.underline = spec.underline;
        r.strike = spec.strike;
        r.cf = spec.foreground.isValid() ? colourIndex(spec.foreground.rgb()) : 0;
        r.highlight = spec.background.isValid() ? colourIndex(spec.background.rgb()) : 0;
        return runs_.emplace(key, r).first->second;
    }

    int fontIndex(const QString& family)
    {
        auto it = fontIndex_.constFind(family);
        if (it != fontIndex_.constEnd())
            return *it;
        const int i = static_cast<int>(fonts_.size());
        fonts_.push_back(family);
        fontIndex_.insert(family, i);
        return i;
    }

    int colourIndex(QRgb rgb)
    {
        rgb |= 0xFF000000u;
        auto it = colourIndex_.constFind(rgb);
        if (it != colourIndex_.constEnd())
            return *it;
        colours_.push_back(rgb);
        const int i = static_cast<int>(colours_.size()); // entry 0 is "auto"
        colourIndex_.insert(rgb, i);
        return i;
    }

    void word(const char* w, int value)
    {
        body_ += w;
        body_ += QByteArray::number(value);
        delimit_ = true;
    }

    void flag(const char* on, const char* off, bool value)
    {
        body_ += value ? on : off;
        delimit_ = true;
    }

    void switchTo(const Run& r)
    {
        const bool all = !anyRun_;
        if (all ? r.cf != 0 : r.cf != cur_.cf)
            word("\\cf", r.cf);
        if (all ? r.highlight != 0 : r.highlight != cur_.highlight)
            word("\\highlight", r.highlight);
        if (all ? r.bold : r.bold != cur_.bold)
            flag("\\b", "\\b0", r.bold);
        if (all ? r.italic : r.italic != cur_.italic)
            flag("\\i", "\\i0", r.italic);
        if (all ? r.underline : r.underline != cur_.underline)
            flag("\\ul", "\\ulnone", r.underline);
        if (all ? r.strike : r.strike != cur_.strike)
            flag("\\strike", "\\strike0", r.strike);
        if (all || r.font != cur_.font)
            word("\\f", r.font);
        if (all || r.halfPoints != cur_.halfPoints)
            word("\\fs", r.halfPoints);
        cur_ = r;
        anyRun_ = true;
    }

    void hexByte(int b)
    {
        static const char digits[] = "0123456789abcdef";
        const char esc[4] = {'\\', '\'', digits[(b >> 4) & 15], digits[b & 15]};
        body_.append(esc, 4);
        delimit_ = false;
    }

    // Whether any of the characters is written (control characters are not).
    static bool anyText(const QChar* s, int n)
    {
        for (int i = 0; i < n; ++i)
            if (s[i].unicode() >= 0x20 || s[i] == u'\t')
                return true;
        return false;
    }

    // `bytes`: characters of Windows-1252 may go as byte escapes. Otherwise a
    // reader takes the font's bytes for its glyphs (Symbol's "a" is alpha):
    // text goes as \u, which a reader keeps as written, but for ASCII the
    // font draws as itself (blanks, Symbol's digits). In a symbol font a
    // character of the symbol area goes as the one a reader shows for it, so
    // what is read back writes the same bytes again.
    void text(const QChar* s, int n, bool bytes, SymbolArea area = SymbolArea::None)
    {
        for (int i = 0; i < n; ++i) {
            char16_t c = s[i].unicode();
            if (c >= 0xF020 && c <= 0xF0FF && area != SymbolArea::None)
                c = fromSymbolArea(c, area);
            if (c >= 0x20 && c < 0x80 && (bytes || fromSymbolArea(0xF000 + c, area) == c)) {
                if (delimit_) {
                    body_ += ' ';
                    delimit_ = false;
                }
                if (c == '\\' || c == '{' || c == '}')
                    body_ += '\\';
                body_ += static_cast<char>(c);
                continue;
            }
            if (c == u'\t') {
                body_ += "\\tab";
                delimit_ = true;
            } else if (c < 0x20) {
                // Control characters are no text to a reader: none is written,
                // so what is read back writes the same bytes again.
                continue;
            } else if (c == 0x2028 || c == 0x2029) {
                body_ += "\\line";
                delimit_ = true;
            } else if (const int b = bytes ? unicodeToCp1252(c) : -1; b >= 0) {
                hexByte(b);
            } else {
                body_ += "\\u";
                body_ += QByteArray::number(c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c));
                body_ += '?';
                delimit_ = false;
            }
        }
    }

    QByteArray fontName(const QString& name)
    {
        QByteArray saved;
        saved.swap(body_);
        delimit_ = false;
        text(name.constData(), static_cast<int>(name.size()), true);
        QByteArray out;
        out.swap(body_);
        body_.swap(saved);
        return out;
    }

    const QTextDocument& doc_;
    QFont docFont_;
    QByteArray body_;
    std::unordered_map<int, Run> runs_;
    std::vector<QString> fonts_;
    QHash<QString, int> fontIndex_;
    std::vector<QRgb> colours_;
    QHash<QRgb, int> colourIndex_;
    Run cur_;
    bool anyRun_ = false;
    bool delimit_ = false;
};

} // namespace

QByteArray writeRtf(const QTextDocument& document, int from, int to)
{
    return Writer(document).write(from, to);
}

} // namespace platform::rtf
