#include "editor/editor_menu.h"

#include "editor/editor_commands.h"
#include "editor/form1.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace orvello {

namespace {

// Keeps the client area below the menu bar as the window is resized.
class ClientArea : public QObject {
public:
    ClientArea(QWidget& window, QMenuBar& bar, QWidget& client) : QObject(&window), window_(window), bar_(bar), client_(client)
    {
        window.installEventFilter(this);
        place();
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            place();
        return false;
    }

private:
    void place()
    {
        const int h = bar_.sizeHint().height();
        bar_.setGeometry(0, 0, window_.width(), h);
        client_.setGeometry(0, h, window_.width(), std::max(0, window_.height() - h));
    }
    QWidget& window_;
    QMenuBar& bar_;
    QWidget& client_;
};

// A picture-only menu item: a click runs its action and closes the menu.
class PictureItem : public QLabel {
public:
    PictureItem(QAction& action, QWidget* parent) : QLabel(parent), action_(action)
    {
        setMargin(2);
        setMouseTracking(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w))
                menu->close();
        action_.trigger();
    }
    void enterEvent(QEnterEvent*) override { setFrameStyle(QFrame::Box | QFrame::Plain); }
    void leaveEvent(QEvent*) override { setFrameStyle(QFrame::NoFrame); }

private:
    QAction& action_;
};

// The small pictures beside the items: a symbol on a light tile.
QIcon itemPicture(const QString& symbol, QColor colour = QColor(40, 60, 120))
{
    QPixmap p(16, 15);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(120, 120, 120));
    g.setBrush(QColor(250, 250, 250));
    g.drawRoundedRect(QRectF(0.5, 0.5, 15, 14), 2, 2);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    f.setBold(true);
    g.setFont(f);
    g.setPen(colour);
    g.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, symbol);
    return QIcon(p);
}

void sendKey(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

} // namespace

QImage colorPicture(unsigned rgb, const QString& name)
{
    QImage img(100, 14, QImage::Format_RGB32);
    img.fill(QColor(249, 249, 249));
    QPainter g(&img);
    const QColor c(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
    g.setPen(Qt::black);
    g.setBrush(c);
    g.drawRect(1, 1, 11, 11);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    g.setFont(f);
    g.drawText(QRect(18, 0, 82, 14), Qt::AlignVCenter | Qt::AlignLeft, name);
    return img;
}

QAction* menuItemAt(QMenuBar& bar, const std::vector<int>& positions)
{
    QList<QAction*> items = bar.actions();
    QAction* found = nullptr;
    for (int p : positions) {
        if (p < 0 || p >= items.size())
            return nullptr;
        found = items[p];
        if (!found->menu())
            items.clear();
        else
            items = found->menu()->actions();
    }
    return found;
}

QMenuBar* buildEditorMenu(Form1& form, EditorCommands& commands)
{
    // The controls keep their places in an area below the menu bar.
    auto* client = new QWidget(&form);
    client->setObjectName(QStringLiteral("ClientArea"));
    // A copy: moving a child to the client area changes the window's own list.
    const QObjectList children = form.children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != client && !w->isWindow()) {
            const QRect g = w->geometry();
            const bool shown = !w->isHidden();
            w->setParent(client);
            w->setGeometry(g);
            w->setVisible(shown);
        }
    }
    auto* bar = new QMenuBar(&form);
    bar->setObjectName(QStringLiteral("MenuBar"));
    new ClientArea(form, *bar, *client);

    auto click = [&form](EditorCommand command) { return form.commands().runner(command); };
    auto item = [](QMenu* menu, const char* name, const QString& caption, const QString& shortcut,
                   const QString& symbol, std::function<void()> run) {
        QAction* a = menu->addAction(shortcut.isEmpty() ? caption : caption + u'\t' + shortcut);
        a->setObjectName(QString::fromLatin1(name));
        if (!symbol.isEmpty())
            a->setIcon(itemPicture(symbol));
        QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
        return a;
    };
    EditorCommands* c = &commands;

    QMenu* start = bar->addMenu(QStringLiteral("&Start"));
    start->setObjectName(QStringLiteral("StartMenu"));
    item(start, "StartBeginning", QStringLiteral("Start From Beginning"), QStringLiteral("F1"), QStringLiteral("\u25B6"),
         [] { sendKey(Qt::Key_F1); });
    item(start, "StartCursor", QStringLiteral("Start From Cursor"), QStringLiteral("F2"), QStringLiteral("\u25B7"),
         [] { sendKey(Qt::Key_F2); });

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    item(file, "ClearAllText", QStringLiteral("Clear Text"), {}, QStringLiteral("\u2205"), click(EditorCommand::ClearText));
    item(file, "LoadTextFile", QStringLiteral("Load"), QStringLiteral("Ctrl+L"), QStringLiteral("\u21E7"), click(EditorCommand::LoadText));
    item(file, "SaveTextFile", QStringLiteral("Save"), QStringLiteral("Ctrl+S"), QStringLiteral("\u21E9"), click(EditorCommand::SaveText));
    file->addSeparator();
    item(file, "SelectPrinter", QStringLiteral("Select Printer"), {}, QStringLiteral("\u2630"),
         click(EditorCommand::SelectPrinter));
    item(file, "Print", QStringLiteral("Print"), QStringLiteral("Ctrl+P"), QStringLiteral("\u2399"), click(EditorCommand::Print));
    file->addSeparator();
    item(file, "Exit", QStringLiteral("Exit"), {}, QStringLiteral("\u2716"), click(EditorCommand::Exit));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    item(edit, "UndoStep", QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"), QStringLiteral("\u21B6"), click(EditorCommand::Undo));
    item(edit, "RedoStep", QStringLiteral("Redo"), QStringLiteral("Ctrl+Y"), QStringLiteral("\u21B7"), click(EditorCommand::Redo));
    edit->addSeparator();
    item(edit, "CutStep", QStringLiteral("Cut"), QStringLiteral("Ctrl+X"), QStringLiteral("\u2702"), click(EditorCommand::Cut));
    item(edit, "CopyStep", QStringLiteral("Copy"), QStringLiteral("Ctrl+C"), QStringLiteral("\u2398"), click(EditorCommand::Copy));
    item(edit, "PasteStep", QStringLiteral("Paste"), QStringLiteral("Ctrl+V"), QStringLiteral("\u2397"), click(EditorCommand::Paste));
    edit->addSeparator();
    item(edit, "SelectAllText", QStringLiteral("Select All"), QStringLiteral("Ctrl+A"), QStringLiteral("\u25A3"),
         click(EditorCommand::SelectAll));
    edit->addSeparator();
    item(edit, "Find", QStringLiteral("Find"), QStringLiteral("Ctrl+F"), QStringLiteral("\u2315"), click(EditorCommand::Find));
    item(edit, "Replace", QStringLiteral("Replace"), QStringLiteral("Ctrl+H"), QStringLiteral("\u21C4"),
         click(EditorCommand::Replace));
    edit->addSeparator();
    item(edit, "Setup", QStringLiteral("Setup"), {}, QStringLiteral("\u2699"), click(EditorCommand::Setup));

    QMenu* format = bar->addMenu(QStringLiteral("F&ormat"));
    format->setObjectName(QStringLiteral("FormatMenu"));
    struct ColourItem {
        const char* name;
        const char* caption;
        int entry;
    };
    auto colourMenu = [&](const char* name, const QString& caption, const QString& symbol,
                          std::initializer_list<ColourItem> items, bool background) {
        QMenu* sub = format->addMenu(caption);
        sub->menuAction()->setObjectName(QString::fromLatin1(name));
        sub->menuAction()->setIcon(itemPicture(symbol));
        for (const ColourItem& ci : items) {
            auto* a = new QWidgetAction(sub);
            a->setObjectName(QString::fromLatin1(ci.name));
            const int entry = ci.entry;
            QObject::connect(a, &QAction::triggered, sub, [c, entry, background] {
                if (background)
                    c->textBackColor(entry);
                else
                    c->textColor(entry);
            });
            auto* picture = new PictureItem(*a, sub);
            const QString pictureName = QString::fromLatin1(ci.caption);
            // The colour table is filled when the window loads, after the menu is built.
            auto paint = [c, entry, picture, pictureName] {
                picture->setPixmap(QPixmap::fromImage(colorPicture(c->colorOf(entry).value(), pictureName)));
            };
            paint();
            QObject::connect(sub, &QMenu::aboutToShow, picture, paint);
            a->setDefaultWidget(picture);
            sub->addAction(a);
        }
    };
    colourMenu("TextColor", QStringLiteral("Text Color"), QStringLiteral("A"),
               {{"Black", "Black", 8}, {"Blue", "Blue", 9}, {"Cyan", "Cyan", 10}, {"Green", "Green", 11},
                {"Purple", "Purple", 12}, {"Red", "Red", 13}, {"Yellow", "Yellow", 14}, {"White", "White", 15}},
               false);
    colourMenu("TextBackgroundColor", QStringLiteral("Text Background Color"), QStringLiteral("\u25A0"),
               {{"TextBlack", "Black", 0}, {"TextDarkBlue", "Dark Blue", 1}, {"TextDarkCyan", "Dark Cyan", 2},
                {"TextDarkGreen", "Dark Green", 3}, {"TextDarkPurple", "Dark Purple", 4},
                {"TextDarkRed", "Dark Red", 5}, {"TextDarkYellow", "Dark Yellow", 6}, {"TextWhite", "White", 7}},
               true);
    format->addSeparator();
    item(format, "Bold", QStringLiteral("Bold"), QStringLiteral("Ctrl+B"), QStringLiteral("B"), click(EditorCommand::Bold));
    item(format, "Italic", QStringLiteral("Italic"), QStringLiteral("Ctrl+I"), QStringLiteral("I"), click(EditorCommand::Italic));
    item(format, "Underline", QStringLiteral("Underline"), QStringLiteral("Ctrl+U"), QStringLiteral("U"),
         click(EditorCommand::Underline));
    item(format, "Strikethrough", QStringLiteral("Strikethrough"), {}, QStringLiteral("S"), click(EditorCommand::StrikeThru));
    format->addSeparator();
    item(format, "LeftAlignText", QStringLiteral("Left Align"), {}, QStringLiteral("\u2261"), click(EditorCommand::LeftAlign));
    item(format, "CenterText", QStringLiteral("Center"), {}, QStringLiteral("\u2263"), click(EditorCommand::Center));
    item(format, "RightAlignText", QStringLiteral("Right Align"), {}, QStringLiteral("\u2261"), click(EditorCommand::RightAlign));

    QMenu* insert = bar->addMenu(QStringLiteral("&Insert"));
    insert->setObjectName(QStringLiteral("InsertMenu"));
    item(insert, "InsertBookmarks", QStringLiteral("Insert Bookmark"), QStringLiteral("Ctrl+M"), QStringLiteral("^"),
         click(EditorCommand::InsertBookmark));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    item(help, "ReadManual", QStringLiteral("OrvelloLite Manual"), {}, QStringLiteral("?"), [c] { c->readManual(); });
    help->addSeparator();
    item(help, "AboutMenu", QStringLiteral("About"), {}, QStringLiteral("i"), [c] { c->about(); });
    return bar;
}

} // namespace orvello
