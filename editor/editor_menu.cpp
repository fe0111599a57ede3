/*
 * Builds the editor window's menu bar from the command rows. The window's existing child widgets
 * are moved into a client area, and a ClientArea filter keeps the bar on top and the area below it
 * whenever the window is shown or resized. Menus and submenus are created the first time one of
 * their items appears. Each item runs its command through the command table or sends its key to
 * the focused widget. Colour items show a picture that is repainted from the colour table each
 * time their menu opens. menuItemAt finds an item by its positions in the bar and submenus.
 */
#include "editor/editor_menu.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include <functional>
#include <map>

namespace orvello {

namespace {

// Keeps the client area below the menu bar as the window is resized.
class ClientArea : public QObject {
public:
    // Parented to the window, so it is deleted with the window.
    ClientArea(QWidget& window, QMenuBar& bar, QWidget& client) : QObject(&window), window_(window), bar_(bar), client_(client)
    {
        window.installEventFilter(this);
        place();
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            place();
        // Returning false lets the window handle its own resize and show events as well.
        return false;
    }

private:
    void place()
    {
        const int h = bar_.sizeHint().height();
        bar_.setGeometry(0, 0, window_.width(), h);
        // The client height stays at 0 when the window is shorter than the bar.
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
        // Every enclosing menu is closed before the action runs, so the command runs with no menu
        // open.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w))
                menu->close();
        action_.trigger();
    }
    // The box frame marks the item under the mouse.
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
    // The half-pixel offset puts the one-pixel border on whole pixels.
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
    // Nothing is sent when no widget has the keyboard focus.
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
    // The lowest byte of rgb is red, then green, then blue, so 0x0000FF is pure red.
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
        // An index out of range at any level returns null.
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

QMenuBar* buildEditorMenu(QWidget& window, const EditorCommandTable& commands, const ColorTable& colors)
{
    // The controls keep their places in an area below the menu bar.
    auto* client = new QWidget(&window);
    client->setObjectName(QStringLiteral("ClientArea"));
    // A copy: moving a child to the client area changes the window's own list.
    const QObjectList children = window.children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        // Top-level windows parented to the window stay where they are.
        if (w && w != client && !w->isWindow()) {
            const QRect g = w->geometry();
            const bool shown = !w->isHidden();
            w->setParent(client);
            // Geometry and visibility are restored because reparenting hides the widget and can
            // move it.
            w->setGeometry(g);
            w->setVisible(shown);
        }
    }
    auto* bar = new QMenuBar(&window);
    bar->setObjectName(QStringLiteral("MenuBar"));
    new ClientArea(window, *bar, *client);

    // Each menu is made where its first item appears.
    std::map<EditorMenu, QMenu*> menus;
    // Kept in a std::function so it can call itself for a parent menu, which is therefore made
    // before its submenu.
    std::function<QMenu*(EditorMenu)> menuOf = [&](EditorMenu id) {
        if (auto it = menus.find(id); it != menus.end())
            return it->second;
        const EditorMenuInfo& info = editorMenu(id);
        const QString caption = QString::fromUtf8(info.caption);
        QMenu* menu = info.parent == EditorMenu::None ? bar->addMenu(caption) : menuOf(info.parent)->addMenu(caption);
        // A menu of the bar goes by its own name, a submenu by its item's.
        if (info.parent == EditorMenu::None)
            menu->setObjectName(QString::fromLatin1(info.name));
        else
            menu->menuAction()->setObjectName(QString::fromLatin1(info.name));
        if (info.symbol)
            menu->menuAction()->setIcon(itemPicture(QString::fromUtf8(info.symbol)));
        menus[id] = menu;
        return menu;
    };

    // The lambdas outlive this call, so they capture the table by pointer and not the local
    // reference.
    const EditorCommandTable* table = &commands;
    for (const EditorCommandInfo& c : editorCommands()) {
        if (c.menu == EditorMenu::None)
            continue;
        QMenu* menu = menuOf(c.menu);
        if (c.separatorBefore)
            menu->addSeparator();
        const EditorCommand command = c.command;
        // A colour entry of 0 or more marks a colour item.
        if (c.colorEntry >= 0) {
            auto* a = new QWidgetAction(menu);
            a->setObjectName(QString::fromLatin1(c.item));
            QObject::connect(a, &QAction::triggered, menu, [table, command] { table->run(command); });
            auto* picture = new PictureItem(*a, menu);
            const QString pictureName = QString::fromUtf8(c.caption);
            const int entry = c.colorEntry;
            // The colour table is filled when the window loads, after the menu is built.
            auto paint = [&colors, entry, picture, pictureName] {
                picture->setPixmap(QPixmap::fromImage(colorPicture(colors[std::size_t(entry)].value(), pictureName)));
            };
            paint();
            // Repainting when the menu opens picks up the colours filled in after the menu was
            // built.
            QObject::connect(menu, &QMenu::aboutToShow, picture, paint);
            a->setDefaultWidget(picture);
            menu->addAction(a);
            continue;
        }
        const QString caption = QString::fromUtf8(c.caption);
        // The shortcut only appears as text after the tab. No key sequence is set on the action
        // here.
        QAction* a = menu->addAction(c.shortcut ? caption + u'\t' + QString::fromLatin1(c.shortcut) : caption);
        a->setObjectName(QString::fromLatin1(c.item));
        if (c.symbol)
            a->setIcon(itemPicture(QString::fromUtf8(c.symbol)));
        if (c.itemSendsKey) {
            // Only the first key of the row is sent.
            const auto key = Qt::Key(c.keys[0].key);
            QObject::connect(a, &QAction::triggered, menu, [key] { sendKey(key); });
        } else {
            QObject::connect(a, &QAction::triggered, menu, [table, command] { table->run(command); });
        }
    }
    return bar;
}

} // namespace orvello
