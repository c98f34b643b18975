/*
 * Builds the move question and the failure notice as message boxes and runs both through
 * runInFront, which blocks until the box is closed. The answer is read from the box after that,
 * while its widgets still exist.
 */
#include "MoveAlerts.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tavik {

namespace {
// The app has no window yet at start-up: bring the alert to the front itself.
void runInFront(QMessageBox& box)
{
    if (!QApplication::windowIcon().isNull())
        box.setIconPixmap(QApplication::windowIcon().pixmap(64));
    // exec() blocks, so the raise is queued beforehand and runs inside its event loop.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
}
} // namespace

MoveAlerts::Answer DialogMoveAlerts::askToMove()
{
    QMessageBox box;
    box.setText(QStringLiteral("Move Tavik to Applications?"));
    box.setInformativeText(QStringLiteral("Tavik works best from the Applications folder, where it can update itself and open at login."));
    QPushButton* move = box.addButton(QStringLiteral("Move to Applications"), QMessageBox::AcceptRole);
    QPushButton* notNow = box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.setDefaultButton(move);
    // Escape or closing the box counts as Not Now, so move stays false.
    box.setEscapeButton(notNow);
    auto* dontAsk = new QCheckBox(QStringLiteral("Don't ask again"));
    box.setCheckBox(dontAsk);
    runInFront(box);
    return {box.clickedButton() == move, dontAsk->isChecked()};
}

void DialogMoveAlerts::showMoveFailed(const QString& informativeText)
{
    QMessageBox box;
    box.setText(QStringLiteral("Tavik couldn't move itself"));
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    runInFront(box);
}

} // namespace tavik
