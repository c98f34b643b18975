#pragma once

#include "activity/ActivityPreview.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tavik {

class AppUpdaterControl;
class KeepAwakeControl;

// The app's tray icon and its menu: continuing setup, toggling the notch, keep-awake, updates,
// settings and quitting. The icon carries a dot while an update is available. Main thread only.
class StatusItemController final : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onToggleNotch;
        std::function<void()> onOpenSettings;
        std::function<void()> onShowOnboarding;
        std::function<bool()> isOnboardingOpen;
        std::function<void()> onContinueOnboarding;
        std::function<void()> onQuit;
    };
    // Draws the plain symbol in a colour at a size in pixels.
    using SymbolPainter = std::function<QImage(int size, const QColor& color)>;

    StatusItemController(Callbacks callbacks, QList<ActivityPreview> previews, KeepAwakeControl& keepAwake,
        AppUpdaterControl& updater, SymbolPainter symbol, QObject* parent = nullptr);
    ~StatusItemController() override;

    QMenu* menu() const { return menu_.get(); }
    QMenu* keepAwakeMenu() const;
    // The rows' visibility, the tick and the update title; run before a menu opens and whenever
    // what they show changes.
    void refresh();
    // The icon as the tray shows it now.
    QIcon icon() const { return icon_; }
    bool showsUpdateDot() const { return showsUpdateDot_; }

    // Runs the preview at that index; an index out of range does nothing.
    void showPreview(qsizetype index);
    void showOnboarding();

    // The icon: the symbol with, for an update, a dot cut into its top-right corner.
    static QImage drawIcon(const SymbolPainter& symbol, int size, const QColor& color, bool updateDot);

private:
    void refreshIcon();
    void fillKeepAwakeMenu();

    Callbacks callbacks_;
    QList<ActivityPreview> previews_;
    QPointer<KeepAwakeControl> keepAwake_;
    QPointer<AppUpdaterControl> updater_;
    SymbolPainter symbol_;
    std::unique_ptr<QMenu> menu_;
    QAction* continueSetupItem_ = nullptr;
    QAction* continueSetupSeparator_ = nullptr;
    QAction* keepAwakeItem_ = nullptr;
    QAction* updateItem_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QIcon icon_;
    bool showsUpdateDot_ = false;
};

} // namespace tavik
