/*
 * Turns an EQ field instruction into one line of text, and records for each character where it
 * came from in the instruction. Parser reads the instruction with one shared cursor. sequence
 * gathers text until an argument ends. escape sends each backslash form to command, to switch
 * skipping, or back into the text. command reads its switches and its parenthesised arguments,
 * then joins them the way that command lays them out. Each Piece keeps its text and its source
 * positions in step, and counts the commands inside it; overstrike uses those counts to drop a
 * ruby's reading. eqFieldText checks for the "eq" keyword, runs the parser, trims blanks and
 * repairs surrogates left unpaired.
 */
#include "platform/rtf/eqfield.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace platform::rtf {

namespace {

// Deeper commands show nothing: hostile input cannot deepen the recursion.
constexpr int kMaxDepth = 32;

bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The one-letter commands: array, bracket, displace, fraction, integral,
// list, overstrike, radical, script, box.
bool isCommand(QChar c) { return isLetter(c) && std::u16string_view(u"abdfilorsx").find(c.toLower().unicode()) != std::u16string_view::npos; }

// None takes nothing after it, Number takes an optional signed integer, and Char takes one
// character, which may be escaped.
enum class SwitchArg { None, Number, Char };

// The commands' switches, and what each takes after it.
std::optional<SwitchArg> switchArg(QStringView word)
{
    static constexpr std::pair<std::u16string_view, SwitchArg> kSwitches[] = {
        {u"al", SwitchArg::None},   {u"ac", SwitchArg::None},   {u"ar", SwitchArg::None},
        {u"ad", SwitchArg::None},   {u"li", SwitchArg::None},   {u"su", SwitchArg::None},
        {u"pr", SwitchArg::None},   {u"in", SwitchArg::None},   {u"to", SwitchArg::None},
        {u"bo", SwitchArg::None},   {u"le", SwitchArg::None},   {u"ri", SwitchArg::None},
        {u"up", SwitchArg::Number}, {u"do", SwitchArg::Number}, {u"ai", SwitchArg::Number},
        {u"di", SwitchArg::Number}, {u"co", SwitchArg::Number}, {u"vs", SwitchArg::Number},
        {u"hs", SwitchArg::Number}, {u"fo", SwitchArg::Number}, {u"ba", SwitchArg::Number},
        {u"jc", SwitchArg::Number}, {u"lc", SwitchArg::Char},   {u"rc", SwitchArg::Char},
        {u"bc", SwitchArg::Char},   {u"fc", SwitchArg::Char},   {u"vc", SwitchArg::Char},
    };
    for (const auto& [name, arg] : kSwitches)
        if (word.compare(QStringView(name.data(), qsizetype(name.size())), Qt::CaseInsensitive) == 0)
            return arg;
    return std::nullopt;
}

// Any character other than these four openers is its own closing, so "\bc\|" puts a bar on both
// sides.
QChar closingOf(QChar c)
{
    switch (c.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return c;
    }
}

// source holds one entry per UTF-16 unit of text, and both add overloads keep the two in step.
struct Piece {
    QString text;
    std::vector<int> source;
    bool literal = false; // non-blank text of its own, outside any command
    int raised = 0;       // script commands in it
    int others = 0;       // other commands in it

    void add(QChar c, qsizetype from)
    {
        text += c;
        source.push_back(static_cast<int>(from));
    }
    void add(const Piece& p)
    {
        text += p.text;
        source.insert(source.end(), p.source.begin(), p.source.end());
    }
    // An empty piece counts as blank.
    bool blank() const { return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }); }
    // A ruby's reading: a raised script and nothing else.
    bool annotation() const { return !literal && raised == 1 && others == 0; }
};

class Parser {
public:
    explicit Parser(QStringView s) : s_(s) {}

    // The top level is no argument, so a "," or ")" there stays as text.
    Piece run(qsizetype from)
    {
        i_ = from;
        return sequence(0, false);
    }

private:
    qsizetype n() const { return s_.size(); }

    // Text and commands; an argument ends at a "," or ")" of its own level.
    Piece sequence(int depth, bool argument)
    {
        Piece out;
        int open = 0; // plain "(" in the text, each shown with its ")"
        while (i_ < n()) {
            const QChar c = s_[i_];
            // A comma or ")" ends the argument only when every plain "(" opened inside it has
            // closed. In "\f(a(b),c)", the ")" after b closes the inner bracket, and the comma
            // then ends the argument "a(b)".
            if (argument && open == 0 && (c == u',' || c == u')'))
                break;
            // escape moves the cursor on by itself.
            if (c == u'\\') {
                escape(depth, out);
                continue;
            }
            if (c == u'(')
                ++open;
            else if (c == u')' && open > 0)
                --open;
            out.add(c, i_);
            out.literal = out.literal || !c.isSpace();
            ++i_;
        }
        return out;
    }

    void escape(int depth, Piece& out)
    {
        // at keeps the backslash's position, so an unknown word can be copied back with its
        // backslash.
        const qsizetype at = i_++;
        if (i_ >= n())
            return;
        const QChar c = s_[i_];
        if (!isLetter(c)) {
            ++i_;
            // Field switches take their argument and show nothing; "\!" shows nothing as well.
            if (c == u'*' || c == u'@' || c == u'#') {
                fieldSwitch();
            } else if (c != u'!') {
                // \, \( \) \\ and the like: the character itself
                out.add(c, i_ - 1);
                out.literal = out.literal || !c.isSpace();
            }
            return;
        }
        const qsizetype start = i_;
        while (i_ < n() && isLetter(s_[i_]))
            ++i_;
        const QStringView word = s_.sliced(start, i_ - start);
        // Only a one-letter word is a command: "\fo" is a switch, and "\q" or "\xyz" is text.
        if (word.size() == 1 && isCommand(word[0])) {
            command(word[0].toLower(), depth, out);
            return;
        }
        // A switch met outside a command's header is used up together with its value and shows
        // nothing.
        if (const auto arg = switchArg(word)) {
            switchValue(*arg);
            return;
        }
        // Not the equation's syntax: the backslash and the word are text.
        for (qsizetype k = at; k < i_; ++k)
            out.add(s_[k], k);
        out.literal = true;
    }

    // A format switch of the field (\* jc2, \* "Font:...", \@ ..., \# ...):
    // its argument and the blanks after it.
    void fieldSwitch()
    {
        skipBlanks();
        // A quoted argument ends at the next quote that is not escaped; a backslash skips the
        // character after it.
        if (i_ < n() && s_[i_] == u'"') {
            for (++i_; i_ < n() && s_[i_] != u'"'; ++i_)
                if (s_[i_] == u'\\')
                    ++i_;
            // This step passes the closing quote; the clamp holds the cursor at the end when the
            // quote is never closed.
            ++i_;
            i_ = std::min(i_, n());
        } else {
            while (i_ < n() && !s_[i_].isSpace() && s_[i_] != u'\\' && s_[i_] != u'(' && s_[i_] != u')' && s_[i_] != u',')
                ++i_;
        }
        skipBlanks();
    }

    // What follows a switch; the position of a character argument, else -1.
    qsizetype switchValue(SwitchArg arg)
    {
        // A backslash before the character is dropped when something follows it, so "\bc\{" takes
        // "{" at its own position. The character is then consumed.
        if (arg == SwitchArg::Char) {
            if (i_ + 1 < n() && s_[i_] == u'\\')
                ++i_;
            return i_ < n() ? i_++ : -1;
        }
        if (arg == SwitchArg::Number) {
            qsizetype j = i_;
            while (j < n() && isBlank(s_[j]))
                ++j;
            if (j < n() && s_[j] == u'-')
                ++j;
            const qsizetype digits = j;
            while (j < n() && s_[j].isDigit())
                ++j;
            if (j > digits)
                i_ = j;
        }
        return -1;
    }

    void command(QChar name, int depth, Piece& out)
    {
        QChar left = u'(', right = u')';
        qsizetype leftAt = -1, rightAt = -1;
        // Switches are read one after another until the "(" that opens the argument list.
        for (;;) {
            qsizetype j = i_;
            while (j < n() && isBlank(s_[j]))
                ++j;
            if (j < n() && s_[j] == u'(') {
                i_ = j + 1;
                break;
            }
            qsizetype k = j + 1;
            while (k < n() && isLetter(s_[k]))
                ++k;
            const auto arg = j < n() && s_[j] == u'\\' && k > j + 1 ? switchArg(s_.sliced(j + 1, k - j - 1)) : std::nullopt;
            if (!arg)
                return; // no argument list: nothing to show
            const QStringView word = s_.sliced(j + 1, k - j - 1);
            i_ = k;
            const qsizetype at = switchValue(*arg);
            if (at < 0)
                continue;
            // "\lc" sets the left bracket, "\rc" the right one, and "\bc" both. "\bc\[" gives "["
            // and an added "]" with source -1. "\bc\|" gives a bar on each side, both taken from
            // position at.
            if (word.compare(u"lc", Qt::CaseInsensitive) == 0 || word.compare(u"bc", Qt::CaseInsensitive) == 0) {
                left = s_[at];
                leftAt = at;
            }
            if (word.compare(u"rc", Qt::CaseInsensitive) == 0) {
                right = s_[at];
                rightAt = at;
            } else if (word.compare(u"bc", Qt::CaseInsensitive) == 0) {
                right = closingOf(s_[at]);
                rightAt = right == s_[at] ? at : -1;
            }
        }
        if (name == u's')
            ++out.raised;
        else
            ++out.others;
        // Past kMaxDepth the command still counts, but its arguments are skipped and show nothing.
        if (depth >= kMaxDepth) {
            skipArguments();
            return;
        }
        std::vector<Piece> args;
        for (;;) {
            args.push_back(sequence(depth + 1, true));
            // Each argument stops on ",", on ")" or at the end. The separator is consumed: ")"
            // ends the list, "," starts another argument, and the end of input also stops.
            if (i_ >= n() || s_[i_++] == u')')
                break;
        }
        Piece shown;
        auto join = [&](QChar separator) {
            for (std::size_t a = 0; a < args.size(); ++a) {
                // A null separator adds nothing; any separator that is added gets source -1.
                if (a > 0 && separator != QChar())
                    shown.add(separator, -1);
                shown.add(args[a]);
            }
        };
        switch (name.unicode()) {
        case u'o': {
            // A ruby: the base without its reading. Some writers leave the
            // commas of the base unescaped, splitting it into arguments.
            const bool ruby = std::any_of(args.begin(), args.end(), [](const Piece& p) { return p.annotation(); })
                && std::any_of(args.begin(), args.end(), [](const Piece& p) { return !p.annotation() && !p.blank(); });
            // A reading alone, or a base alone, is no ruby, so everything is kept side by side.
            if (!ruby) {
                join(QChar()); // overstruck characters side by side
                break;
            }
            bool first = true;
            for (const Piece& p : args) {
                if (p.annotation())
                    continue;
                // Base pieces that an unescaped comma split apart are joined again with that
                // comma.
                if (!first)
                    shown.add(u',', -1);
                shown.add(p);
                first = false;
            }
            break;
        }
        // A bracket takes "(" and ")" unless the switches above changed them.
        case u'b':
            shown.add(left, leftAt);
            join(QChar());
            shown.add(right, rightAt);
            break;
        // "\f(1,2)" shows "1/2"; a list joins its arguments with commas, and an array with blanks.
        case u'f': join(u'/'); break;
        case u'l': join(u','); break;
        case u'a': join(u' '); break;
        case u'r':
            // "\r(3,x)" shows "3√x", the root sign coming after the index; "\r(x)" shows "√x".
            if (args.size() >= 2) {
                shown.add(args[0]);
                shown.add(QChar(0x221A), -1);
                for (std::size_t a = 1; a < args.size(); ++a)
                    shown.add(args[a]);
            } else {
                shown.add(QChar(0x221A), -1);
                join(QChar());
            }
            break;
        // Displace, integral, script and box show their arguments one after another.
        default: join(QChar()); break;
        }
        out.add(shown);
    }

    // The arguments of a command beyond the depth limit, "(" read.
    void skipArguments()
    {
        // Counting starts at 1 for the "(" already read. A backslash skips the next character, so
        // "\)" closes nothing.
        for (int open = 1; i_ < n();) {
            const QChar c = s_[i_++];
            if (c == u'\\')
                ++i_;
            else if (c == u'(')
                ++open;
            else if (c == u')' && --open == 0)
                return;
        }
        // A backslash as the last character moves the cursor past the end; this brings it back.
        i_ = std::min(i_, n());
    }

    void skipBlanks()
    {
        while (i_ < n() && isBlank(s_[i_]))
            ++i_;
    }

    // A view into the instruction, which must outlive the parser.
    QStringView s_;
    qsizetype i_ = 0;
};

} // namespace

std::optional<EqText> eqFieldText(QStringView instruction)
{
    qsizetype i = 0;
    while (i < instruction.size() && instruction[i].isSpace())
        ++i;
    // Leading blanks are skipped, then "eq" is matched with case ignored.
    if (instruction.size() - i < 2 || instruction.sliced(i, 2).compare(u"eq", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    i += 2;
    // "eq" must be followed by a blank, a backslash or the end, so "eqx" is no EQ field.
    if (i < instruction.size() && !instruction[i].isSpace() && instruction[i] != u'\\')
        return std::nullopt;
    Piece p = Parser(instruction).run(i);
    // For "EQ \f(1,2)", run gives " 1/2" with sources {2,6,-1,8}, and trimming leaves "1/2" with
    // {6,-1,8}.
    qsizetype b = 0, e = p.text.size();
    while (b < e && p.text[b].isSpace())
        ++b;
    while (e > b && p.text[e - 1].isSpace())
        --e;
    // source is cut with the same bounds as text, so it stays one entry per unit.
    EqText r{p.text.sliced(b, e - b), std::vector<int>(p.source.begin() + b, p.source.begin() + e)};
    // Dropped readings and added brackets can part a surrogate pair.
    for (qsizetype k = 0; k < r.text.size(); ++k) {
        const QChar c = r.text[k];
        // A whole pair is stepped over; any other surrogate becomes U+FFFD.
        if (c.isHighSurrogate() && k + 1 < r.text.size() && r.text[k + 1].isLowSurrogate())
            ++k;
        else if (c.isSurrogate())
            r.text[k] = QChar(0xFFFD);
    }
    return r;
}

} // namespace platform::rtf
