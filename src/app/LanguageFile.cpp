/*
 * Reads an INI-style text file into a two-level hash of case-folded section and key names, answers
 * lookups from it, and pushes those texts onto a window's widgets. load only opens the file and
 * hands its bytes to parse. parse decodes them, walks the lines and keeps the first value of each
 * key in the first section of each name. applyWindowTexts visits the window and each descendant
 * with an objectName, builds its key prefixes and routes Caption, Hint and ItemN values through
 * setCaption, setHint and the buttons of a radio group.
 */
#include "LanguageFile.h"

#include "Codepage.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

namespace {

QString unquote(QString value)
{
    // The value is trimmed first, then one matching pair of quotes goes: "Ok" and 'Ok' give Ok,
    // while "Ok' and a lone quote stay as they are.
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

QString LanguageFile::decode(const QByteArray &bytes)
{
    return rv::platform::decodeTextFile(bytes).text;
}

bool LanguageFile::load(const QString &path)
{
    // Cleared before the open, so a failed load leaves neither the old texts nor the old name.
    m_sections.clear();
    m_fileName.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parse(file.readAll());
    m_fileName = path;
    return true;
}

void LanguageFile::parse(const QByteArray &bytes)
{
    m_sections.clear();
    QHash<QString, QString> *current = nullptr;
    bool currentIsRepeat = false;
    const QStringList lines = rv::platform::textLines(decode(bytes));
    for (const QString &whole : lines) {
        const QStringView line = QStringView(whole).trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';') || line.front() == QLatin1Char('#'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // Without a closing bracket the rest of the line is the name: "[ Main" gives "main".
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString().toCaseFolded();
            // A repeated section adds nothing: the first one wins, as the profile reader does.
            currentIsRepeat = m_sections.contains(name);
            // current is set right after the only insertion into m_sections, so it never points
            // into a hash rehashed since.
            current = &m_sections[name];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Dropped: pairs before any section, pairs in a repeated section, lines with no '=' and
        // lines starting with it.
        if (!current || currentIsRepeat || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toCaseFolded();
        // "Caption = 'Ok'" stores key "caption" with value Ok; a later "caption" in the same
        // section is ignored.
        if (!key.isEmpty() && !current->contains(key))
            current->insert(key, unquote(line.mid(eq + 1).toString()));
    }
}

QString LanguageFile::text(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toCaseFolded());
    if (s == m_sections.cend())
        return {};
    return s->value(key.toCaseFolded());
}

bool LanguageFile::contains(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toCaseFolded());
    return s != m_sections.cend() && s->contains(key.toCaseFolded());
}

namespace {

void setCaption(QObject *object, const QString &text)
{
    // QMenu, QGroupBox, QAbstractButton and QLabel are all widgets, so they are tested before the
    // generic QWidget branch.
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setText(text);
    } else if (auto *menu = qobject_cast<QMenu *>(object)) {
        menu->setTitle(text);
    } else if (auto *box = qobject_cast<QGroupBox *>(object)) {
        box->setTitle(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
        button->setText(text);
    } else if (auto *label = qobject_cast<QLabel *>(object)) {
        label->setText(text);
    } else if (auto *widget = qobject_cast<QWidget *>(object)) {
        // A page of a tab widget takes its caption as the tab's text.
        QWidget *parent = widget->parentWidget();
        // A tab page's parent is the tab widget's internal stack, so the tab widget is the
        // grandparent.
        auto *tabs = parent ? qobject_cast<QTabWidget *>(parent->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(widget) >= 0)
            tabs->setTabText(tabs->indexOf(widget), text);
        else if (widget->isWindow())
            widget->setWindowTitle(text);
        else if (object->metaObject()->indexOfProperty("text") >= 0)
            object->setProperty("text", text);
    }
}

void setHint(QObject *object, const QString &text)
{
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setToolTip(text);
        action->setStatusTip(text);
    } else if (auto *menu = qobject_cast<QMenu *>(object)) {
        // The hint goes on the menu's action, the entry that stands for the menu in its parent
        // menu or bar.
        menu->menuAction()->setToolTip(text);
    } else if (auto *widget = qobject_cast<QWidget *>(object)) {
        widget->setToolTip(text);
    }
}

// The radio buttons of a group, in layout order.
QList<QAbstractButton *> radioItems(QObject *group)
{
    QList<QAbstractButton *> items;
    if (auto *buttons = qobject_cast<QButtonGroup *>(group))
        return buttons->buttons();
    if (auto *box = qobject_cast<QGroupBox *>(group)) {
        // Only direct children count: a radio inside a nested widget of the box is not numbered.
        for (QRadioButton *radio : box->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
            items.append(radio);
    }
    return items;
}

QString menuBarOf(QAction *action)
{
    for (QObject *w : action->associatedObjects()) {
        if (auto *bar = qobject_cast<QMenuBar *>(w))
            return bar->objectName();
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            // The guard keeps the walk from recursing on the same action; action Open in menu File
            // in bar MainBar climbs to File's action and returns MainBar.
            if (menu->menuAction() != action) {
                const QString name = menuBarOf(menu->menuAction());
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return {};
}

} // namespace

void applyWindowTexts(const LanguageFile *file, QWidget *window, const QString &windowName,
                      const QString &section)
{
    if (!file || !window)
        return;
    // The window's own caption: "<windowName>.Caption", its title.
    if (const QString title = file->text(section, windowName + QLatin1String(".Caption")); !title.isEmpty())
        window->setWindowTitle(title);
    // The window itself heads the list so keys under its own objectName apply too.
    QList<QObject *> objects = window->findChildren<QObject *>();
    objects.prepend(window);
    for (QObject *object : std::as_const(objects)) {
        const QString name = object->objectName();
        if (name.isEmpty())
            continue;
        QStringList prefixes{windowName + QLatin1Char('.') + name + QLatin1Char('.')};
        QObject *target = object;
        if (auto *menu = qobject_cast<QMenu *>(object))
            target = menu->menuAction();
        if (auto *action = qobject_cast<QAction *>(target)) {
            const QString bar = menuBarOf(action);
            if (!bar.isEmpty())
                prefixes.prepend(windowName + QLatin1Char('.') + bar + QLatin1Char('.') + name + QLatin1Char('.'));
        }
        for (const QString &prefix : std::as_const(prefixes)) {
            if (const QString caption = file->text(section, prefix + QLatin1String("Caption")); !caption.isEmpty())
                setCaption(object, caption);
            if (const QString hint = file->text(section, prefix + QLatin1String("Hint")); !hint.isEmpty())
                setHint(object, hint);
            const QList<QAbstractButton *> items = radioItems(object);
            for (int i = 0; i < items.size(); ++i) {
                // Buttons are numbered from 1: the first takes "<prefix>Item1".
                const QString item = file->text(section, prefix + QLatin1String("Item") + QString::number(i + 1));
                if (!item.isEmpty())
                    items[i]->setText(item);
            }
        }
    }
}
