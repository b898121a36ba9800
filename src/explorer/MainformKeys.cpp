// The keys a user of other file managers reaches for, the "up" button beside the path box and
// the hidden-items switch.
//
// Window-wide keys are shortcuts of actions (F5, Ctrl+H, Alt+Up, Alt+Left/Right, Ctrl+L), so
// they show in the menus and work wherever the focus is in the window. The keys that mean
// something else while a text is typed (Backspace, Ctrl+C/X/V, Shift+Delete) are taken by the
// list and the tree only, so the path box and a name being edited keep them.
#include "DirReader.h"
#include "Formatting.h"
#include "Mainform.h"
#include "MainformSettings.h"
#include "RVShellLink.h"
#include "ShellCombo.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

// Passes the key presses of the list and the tree to the window first.
class ViewKeys : public QObject
{
public:
    using Handler = std::function<bool(QObject *, const QKeyEvent *)>;
    ViewKeys(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        return m_handler(watched, static_cast<QKeyEvent *>(event));
    }

private:
    Handler m_handler;
};

bool is(const QKeyEvent *key, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return key->key() == code && (key->modifiers() & ~Qt::KeypadModifier) == modifiers;
}

} // namespace

void TMainform::createHabits()
{
    createParentButton();
    createHiddenItemsAction();

    // Keys of the usual file managers on actions whose table leaves them free.
    action(QStringLiteral("ActionActualiser"))->setShortcut(QKeySequence(Qt::Key_F5));
    action(QStringLiteral("ActionDeplacePrecedent"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    action(QStringLiteral("ActionDeplaceSuivant"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    auto *up = new QAction(this);
    up->setObjectName(QStringLiteral("ActionDossierParent"));
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(up, &QAction::triggered, this, &TMainform::goToParentFolder);
    addAction(up);
    auto *path = new QAction(this);
    path->setObjectName(QStringLiteral("ActionAllerChemin"));
    path->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(path, &QAction::triggered, this, &TMainform::focusPathBox);
    addAction(path);

    auto *keys = new ViewKeys([this](QObject *view, const QKeyEvent *key) { return viewKeyPress(view, key); }, this);
    ShellList->installEventFilter(keys);
    ShellTree->installEventFilter(keys);

    ShellList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ShellList, &QWidget::customContextMenuRequested, this, &TMainform::ShellListContextMenu);

    connectNotices();
}

void TMainform::createParentButton()
{
    auto *button = new QToolButton(PanelPath);
    button->setObjectName(QStringLiteral("ButtonParent"));
    button->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
    if (button->icon().isNull())
        button->setText(QStringLiteral("↑"));
    button->setToolTip(QStringLiteral("Dossier parent (Alt+Haut, Retour arrière)"));
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, &TMainform::goToParentFolder);

    // What a typed path could not open is said beside the box; the typed text stays.
    LabelCheminRefuse = new QLabel(PanelPath);
    LabelCheminRefuse->setObjectName(QStringLiteral("LabelCheminRefuse"));
    LabelCheminRefuse->setTextFormat(Qt::PlainText);
    QPalette palette = LabelCheminRefuse->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    LabelCheminRefuse->setPalette(palette);
    LabelCheminRefuse->hide();
    connect(ShellCombo->lineEdit(), &QLineEdit::textEdited, LabelCheminRefuse, &QLabel::hide);
    connect(m_shellLink, &RVShellLink::folderChanged, LabelCheminRefuse, &QLabel::hide);

    auto *row = static_cast<QHBoxLayout *>(PanelPath->layout());
    const int combo = row->indexOf(ShellCombo);
    row->insertWidget(combo, button);
    row->insertWidget(combo + 2, LabelCheminRefuse);
}

void TMainform::createHiddenItemsAction()
{
    auto *hidden = new QAction(QStringLiteral("Afficher les éléments cachés"), this);
    hidden->setObjectName(QStringLiteral("ActionElementsCaches"));
    hidden->setCheckable(true);
    hidden->setChecked(MainformSettings::loadShowHidden().value_or(true));
    hidden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    ShellList->listModel()->setShowHidden(hidden->isChecked());
    connect(hidden, &QAction::triggered, this, &TMainform::ActionElementsCachesExecute);
    m_actions.insert(hidden->objectName(), hidden);
    addAction(hidden);
    if (auto *view = menuBar()->findChild<QMenu *>(QStringLiteral("Affichage1"))) {
        // Above the separator that leads to the window's place.
        const QList<QAction *> entries = view->actions();
        QAction *before = nullptr;
        for (QAction *entry : entries)
            if (!before && entry->isSeparator())
                before = entry;
        view->insertAction(before, hidden);
    }
}

void TMainform::ActionElementsCachesExecute()
{
    const bool show = action(QStringLiteral("ActionElementsCaches"))->isChecked();
    MainformSettings::storeShowHidden(show);
    ShellList->listModel()->setShowHidden(show);
}

bool TMainform::viewKeyPress(QObject *view, const QKeyEvent *key)
{
    if (!FStartupDone || FClosing || ShellList->isEditing() || ShellTree->isEditing())
        return false;
    const bool inTree = view == ShellTree;
    if (is(key, Qt::Key_Backspace)) {
        goToParentFolder();
        return true;
    }
    if (is(key, Qt::Key_C, Qt::ControlModifier) || is(key, Qt::Key_X, Qt::ControlModifier)) {
        const bool cut = key->key() == Qt::Key_X;
        if (inTree)
            recordTreeFolder(cut);
        else
            cut ? ActionCouperExecute() : ActionCopierExecute();
        return true;
    }
    if (is(key, Qt::Key_V, Qt::ControlModifier)) {
        if (action(QStringLiteral("ActionColler"))->isEnabled())
            ActionCollerExecute();
        return true;
    }
    if (!inTree && is(key, Qt::Key_Delete, Qt::ShiftModifier)) {
        if (selectedCount() > 0)
            ActionShredderExecute();
        return true;
    }
    return false;
}

void TMainform::goToParentFolder()
{
    const QByteArray current = m_shellLink->currentFolderNative();
    if (current.isEmpty() || current == "/")
        return;
    m_shellLink->navigateNative(rv::platform::splitPath(current).parent);
}

void TMainform::focusPathBox()
{
    ShellCombo->setFocus(Qt::ShortcutFocusReason);
    ShellCombo->lineEdit()->selectAll();
}

void TMainform::recordTreeFolder(bool cut)
{
    const QByteArray folder = ShellTree->selectedPath();
    if (folder.isEmpty())
        return;
    m_selectionOverride = SelectionList{SelectionItem(rv::platform::displayName(folder), true, folder)};
    cut ? ActionCouperExecute() : ActionCopierExecute();
    m_selectionOverride.reset();
}
