/*
 * Builds the tray icon with its context menu and keeps both in step with the keep-awake and
 * updater objects. The constructor creates the menu rows first, connects the signals, fills the
 * menus and the icon, and creates the tray icon last from that finished state. Opening a menu or a
 * change signal leads to refresh(), while a change in the available update also redraws the icon
 * through refreshIcon(). The two services are held as QPointers, so the code that runs later tests
 * them and still works once either has been destroyed.
 */
#include "StatusItemController.h"

#include "AppServices.h"
#include "app/core/Log.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSystemTrayIcon>

namespace tavik {

namespace {
const QString kCheckForUpdates = QStringLiteral("Check for Updates…");

// The tray does not tint its icons: draw light on a dark panel and dark on a light one.
QColor iconColor()
{
    // Lightness runs from 0 to 255, so a window colour of 127 gives a white icon and 128 a black
    // one.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Qt::white : Qt::black;
}
} // namespace

StatusItemController::StatusItemController(Callbacks callbacks, QList<ActivityPreview> previews, KeepAwakeControl& keepAwake,
    AppUpdaterControl& updater, SymbolPainter symbol, QObject* parent)
    : QObject(parent)
    , callbacks_(std::move(callbacks))
    , previews_(std::move(previews))
    , keepAwake_(&keepAwake)
    , updater_(&updater)
    , symbol_(std::move(symbol))
    , menu_(std::make_unique<QMenu>())
{
    // Each action keeps its own copy of the callback, and an empty callback leaves a row that does
    // nothing when clicked.
    const auto call = [](const std::function<void()>& f) {
        return [f] {
            if (f)
                f();
        };
    };
    continueSetupItem_ = menu_->addAction(QStringLiteral("Continue Setup"), this, call(callbacks_.onContinueOnboarding));
    continueSetupSeparator_ = menu_->addSeparator();
    menu_->addAction(QStringLiteral("Toggle Notch"), this, call(callbacks_.onToggleNotch));
    // The submenu is a child of menu_ and is freed with it; the stored action is the one that
    // carries the tick.
    keepAwakeItem_ = menu_->addMenu(new QMenu(QStringLiteral("Keep Awake"), menu_.get()));
    keepAwakeItem_->setCheckable(true);
    menu_->addSeparator();
    updateItem_ = menu_->addAction(kCheckForUpdates, this, [this] {
        if (!updater_)
            return;
        // Without a found version this is the same user-initiated check.
        updater_->checkForUpdates();
    });
    QAction* settingsItem = menu_->addAction(QStringLiteral("Settings…"), this, call(callbacks_.onOpenSettings));
    settingsItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    menu_->addSeparator();
    QAction* quitItem = menu_->addAction(QStringLiteral("Quit Tavik"), this, call(callbacks_.onQuit));
    quitItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    for (QAction* a : {settingsItem, quitItem})
        a->setShortcutVisibleInContextMenu(true);

    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItemController::refresh);
    connect(keepAwakeMenu(), &QMenu::aboutToShow, this, [this] {
        refresh();
        fillKeepAwakeMenu();
    });
    connect(keepAwake_, &KeepAwakeControl::isOnChanged, this, &StatusItemController::refresh);
    connect(updater_, &AppUpdaterControl::availableChanged, this, [this] {
        refresh();
        refreshIcon();
    });
    fillKeepAwakeMenu();
    refresh();
    // tray_ is still null here, so this only prepares icon_, which the tray icon is then created
    // with.
    refreshIcon();

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        SharedLoggers::app().notice("No system tray is running; the status menu is not shown");
    tray_ = new QSystemTrayIcon(icon_, this);
    tray_->setToolTip(QStringLiteral("Tavik"));
    tray_->setContextMenu(menu_.get());
    tray_->show();
}

StatusItemController::~StatusItemController()
{
    // The tray icon points at menu_ without owning it. As a child of this object it would
    // otherwise be deleted after menu_, since members are destroyed before QObject deletes its
    // children.
    delete tray_;
}

QMenu* StatusItemController::keepAwakeMenu() const { return keepAwakeItem_->menu(); }

void StatusItemController::refresh()
{
    const bool onboarding = callbacks_.isOnboardingOpen && callbacks_.isOnboardingOpen();
    continueSetupItem_->setVisible(onboarding);
    continueSetupSeparator_->setVisible(onboarding);
    keepAwakeItem_->setChecked(keepAwake_ && keepAwake_->isOn());
    const std::optional<QString> version = updater_ ? updater_->available() : std::nullopt;
    updateItem_->setText(version ? QStringLiteral("Update to Tavik ") + *version + QStringLiteral("…") : kCheckForUpdates);
}

void StatusItemController::fillKeepAwakeMenu()
{
    QMenu* sub = keepAwakeMenu();
    // clear() also deletes the old actions, and their connections go with them, so a rebuild does
    // not double the rows.
    sub->clear();
    if (!keepAwake_)
        return;
    for (const NotchMenuItem& item : keepAwake_->menu(true)) {
        if (item.isSeparator) {
            sub->addSeparator();
            continue;
        }
        QAction* a = sub->addAction(item.title);
        if (item.isHeading) {
            a->setEnabled(false);
            continue;
        }
        // Only a ticked row is checkable, so the others show no empty check box.
        a->setCheckable(item.isChecked);
        a->setChecked(item.isChecked);
        a->setEnabled(bool(item.action));
        if (item.action)
            connect(a, &QAction::triggered, this, [action = item.action] { action(); });
    }
}

QImage StatusItemController::drawIcon(const SymbolPainter& symbol, int size, const QColor& color, bool updateDot)
{
    // A missing painter or a null image gives a fully transparent square of the asked size, so the
    // dot can still be drawn.
    QImage image = symbol ? symbol(size, color) : QImage();
    if (image.isNull()) {
        image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (!updateDot)
        return image;
    // Clear needs an alpha channel to cut a hole, which the painter's own image may not have.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // 6 x 6 points in the top-right corner, with a transparent ring of 1.5 points around it.
    const double unit = size / 18.0;
    // At size 24 a unit is 1.33 pixels: the dot is 8 wide from x = 16, and the ring reaches 2
    // pixels further.
    const QRectF dot(size - 6 * unit, 0, 6 * unit, 6 * unit);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(dot.adjusted(-1.5 * unit, -1.5 * unit, 1.5 * unit, 1.5 * unit));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(color);
    p.drawEllipse(dot);
    return image;
}

void StatusItemController::refreshIcon()
{
    showsUpdateDot_ = updater_ && updater_->available().has_value();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(drawIcon(symbol_, size, iconColor(), showsUpdateDot_)));
    icon_ = icon;
    if (tray_) {
        tray_->setIcon(icon_);
        tray_->setToolTip(showsUpdateDot_ ? QStringLiteral("Tavik, update available") : QStringLiteral("Tavik"));
    }
}

void StatusItemController::showPreview(qsizetype index)
{
    // A preview without a show function is skipped too.
    if (index < 0 || index >= previews_.size() || !previews_[index].show)
        return;
    previews_[index].show();
}

void StatusItemController::showOnboarding()
{
    if (callbacks_.onShowOnboarding)
        callbacks_.onShowOnboarding();
}

} // namespace tavik
