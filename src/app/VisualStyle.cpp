/*
 * Lists the offered styles and applies one to the whole application. The platform style clears any
 * style sheet and restores the style recorded before the first change. Each named style loads its
 * sheet from the embedded resources, derives a palette from the sheet's @role=#RRGGBB entries, and
 * installs Fusion with that palette and sheet. Names are looked up case-insensitively before
 * anything changes.
 */
#include "VisualStyle.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QString kPlatformStyle = QStringLiteral("Windows");

const QStringList &namedStyles()
{
    static const QStringList names{
        QStringLiteral("Aqua Light Slate"), QStringLiteral("Cobalt XEMedia"), QStringLiteral("Iceberg Classico"),
        QStringLiteral("Lavender Classico"), QStringLiteral("Metro Blue"), QStringLiteral("Slate Classico"),
        QStringLiteral("Turquoise Gray")};
    return names;
}

QString resourcePath(const QString &styleName)
{
    // "Aqua Light Slate" becomes ":/styles/aqua-light-slate.qss".
    return QStringLiteral(":/styles/") + styleName.toLower().replace(QLatin1Char(' '), QLatin1Char('-'))
           + QStringLiteral(".qss");
}

// The style the platform chose before any named style replaced it.
QString platformStyleKey()
{
    // Computed once, on the first call. applyVisualStyle makes that call before it sets any style,
    // so the key stays the one in place before the first change. "fusion" is used when no style
    // exists yet.
    static const QString key = QApplication::style() ? QApplication::style()->name() : QStringLiteral("fusion");
    return key;
}

QString loadStyleSheet(const QString &styleName)
{
    QFile file(resourcePath(styleName));
    // A missing or unreadable resource gives an empty sheet, which applyVisualStyle treats as an
    // unavailable style.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Outside any namespace, as Q_INIT_RESOURCE requires: a static library's resources are only
// linked in when something refers to them.
static void initStyleResources()
{
    // The function-local static runs the registration once, however often styles are applied.
    static const bool done = [] {
        Q_INIT_RESOURCE(styles);
        return true;
    }();
    Q_UNUSED(done);
}

QStringList visualStyleNames()
{
    return QStringList{kPlatformStyle} + namedStyles();
}

QString findVisualStyle(const QString &name)
{
    const QString wanted = name.trimmed();
    for (const QString &candidate : visualStyleNames()) {
        // Example: "  metro BLUE " is trimmed, matches, and returns "Metro Blue".
        if (candidate.compare(wanted, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return {};
}

QPalette paletteFromStyleSheet(const QString &styleSheet, const QPalette &base)
{
    static const QHash<QString, QPalette::ColorRole> roles{
        {QStringLiteral("window"), QPalette::Window},
        {QStringLiteral("windowtext"), QPalette::WindowText},
        {QStringLiteral("base"), QPalette::Base},
        {QStringLiteral("alternatebase"), QPalette::AlternateBase},
        {QStringLiteral("text"), QPalette::Text},
        {QStringLiteral("button"), QPalette::Button},
        {QStringLiteral("buttontext"), QPalette::ButtonText},
        {QStringLiteral("highlight"), QPalette::Highlight},
        {QStringLiteral("highlightedtext"), QPalette::HighlightedText},
        {QStringLiteral("tooltipbase"), QPalette::ToolTipBase},
        {QStringLiteral("tooltiptext"), QPalette::ToolTipText},
        {QStringLiteral("link"), QPalette::Link},
    };
    static const QRegularExpression entry(QStringLiteral("@([A-Za-z]+)=(#[0-9A-Fa-f]{6})"));
    QPalette palette = base;
    // Entries may appear anywhere in the sheet. Unknown role names are skipped, and a later entry
    // for the same role overrides an earlier one.
    for (auto it = entry.globalMatch(styleSheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto role = roles.constFind(m.captured(1).toLower());
        if (role != roles.cend())
            palette.setColor(QPalette::All, *role, QColor(m.captured(2)));
    }
    // Disabled texts stay readable on every background: half way to the window colour.
    const QColor window = palette.color(QPalette::Window);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        const QColor c = palette.color(QPalette::Active, role);
        // Each channel is halved with integer division: black text on a white window gives 127,
        // 127, 127. A role the sheet does not name is averaged from base's colour.
        palette.setColor(QPalette::Disabled, role,
                         QColor((c.red() + window.red()) / 2, (c.green() + window.green()) / 2,
                                (c.blue() + window.blue()) / 2));
    }
    return palette;
}

bool applyVisualStyle(const QString &name)
{
    initStyleResources();
    const QString style = findVisualStyle(name);
    if (style.isEmpty())
        return false;
    const QString platformKey = platformStyleKey();
    if (style == kPlatformStyle) {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(platformKey));
        // Returning to the platform style also replaces the named style's palette with the style's
        // own standard one.
        QApplication::setPalette(QApplication::style()->standardPalette());
        return true;
    }
    const QString sheet = loadStyleSheet(style);
    // Both checks come before setStyle, so a false return here changes nothing.
    if (sheet.isEmpty())
        return false;
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        return false;
    QApplication::setStyle(fusion);
    // Roles the sheet omits take Fusion's standard colours.
    QApplication::setPalette(paletteFromStyleSheet(sheet, fusion->standardPalette()));
    qApp->setStyleSheet(sheet);
    return true;
}

void applyVisualStyleOrTell(const QString &name, QWidget *parent)
{
    if (applyVisualStyle(name))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ravendole"),
                    QStringLiteral("Style '%1' non trouvé").arg(name), QMessageBox::Close, parent);
    box.button(QMessageBox::Close)->setText(QStringLiteral("Fermer"));
    box.exec();
}
