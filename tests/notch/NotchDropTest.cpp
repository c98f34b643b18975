#include "notch/NotchHostingView.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchWindowController.h"

#include "NotchDesktopSupport.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;
using Interest = NotchDropTarget::Interest;

namespace {

class DropTest : public ::testing::Test {
protected:
    NotchRig rig;
    std::unique_ptr<NotchWindowController> controller;
    QMimeData files;
    int asked = 0;
    QList<bool> targeted;
    QStringList performed;
    Interest answer = Interest::Yes;
    bool takes = true;

    void SetUp() override
    {
        parkPointer();
        rig.addTabs({"shelf", "other"});
        controller = std::make_unique<NotchWindowController>(NotchGeometry::make(FakeScreenList::plain("s", 1, {0, 0, 1920, 1080}), false),
            rig.settings, rig.center, [] {}, rig.windowServices());
        NotchDropTarget target;
        target.tabID = QStringLiteral("shelf");
        target.interest = [this](const QStringList& types) {
            ++asked;
            return types.contains(u"text/uri-list") ? answer : Interest::None;
        };
        target.setTargeted = [this](bool on) { targeted << on; };
        target.perform = [this](const QMimeData& data) {
            performed << data.urls().value(0).toString();
            return takes;
        };
        rig.center.setDropTarget(target);
        files.setUrls({QUrl(QStringLiteral("file:///tmp/a.txt"))});
    }

    NotchViewModel& model() const { return controller->viewModel(); }

    // Sends a drag event to the panel as the platform would; true when the panel accepted it.
    bool send(QEvent::Type type, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction, Qt::DropAction* chosen = nullptr)
    {
        const QPointF at(294, 10);
        std::unique_ptr<QDropEvent> e;
        if (type == QEvent::DragEnter)
            e = std::make_unique<QDragEnterEvent>(at.toPoint(), actions, &files, Qt::LeftButton, Qt::NoModifier);
        else if (type == QEvent::DragMove)
            e = std::make_unique<QDragMoveEvent>(at.toPoint(), actions, &files, Qt::LeftButton, Qt::NoModifier);
        else
            e = std::make_unique<QDropEvent>(at, actions, &files, Qt::LeftButton, Qt::NoModifier);
        e->setAccepted(false);
        QCoreApplication::sendEvent(&controller->panel(), e.get());
        if (chosen)
            *chosen = e->dropAction();
        return e->isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(&controller->panel(), &e);
    }
};

} // namespace

TEST_F(DropTest, OnlyAnOpenNotchTakesDropsAndTheTargetIsAskedOncePerDrag)
{
    // Closed: not a destination, and nothing is asked.
    EXPECT_FALSE(send(QEvent::DragEnter));
    EXPECT_EQ(asked, 0);

    // The drag opened the notch (as the view model does when it reaches it): accepted from now on.
    model().open();
    Qt::DropAction op = Qt::IgnoreAction;
    EXPECT_TRUE(send(QEvent::DragMove, Qt::CopyAction | Qt::MoveAction, &op));
    EXPECT_EQ(op, Qt::CopyAction);
    EXPECT_TRUE(send(QEvent::DragMove));
    EXPECT_TRUE(send(QEvent::DragMove));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(targeted, QList<bool>{true});

    model().select(QStringLiteral("other"));
    EXPECT_TRUE(send(QEvent::Drop));
    EXPECT_EQ(performed, QStringList{"file:///tmp/a.txt"});
    EXPECT_EQ(targeted, (QList<bool>{true, false}));
    // A drop selects the target's tab.
    EXPECT_EQ(model().selectedTab(), u"shelf");
    EXPECT_TRUE(model().isOpen());

    // The next drag is asked again.
    EXPECT_TRUE(send(QEvent::DragEnter));
    EXPECT_EQ(asked, 2);
    leave();
    EXPECT_EQ(targeted, (QList<bool>{true, false, true, false}));
}

TEST_F(DropTest, RefusedDrags)
{
    model().open();
    // No interest: refused for the whole drag, asked once.
    answer = Interest::None;
    EXPECT_FALSE(send(QEvent::DragEnter));
    EXPECT_FALSE(send(QEvent::DragMove));
    EXPECT_EQ(asked, 1);
    leave();

    // A source that only moves: not among copy and link.
    answer = Interest::Maybe;
    EXPECT_FALSE(send(QEvent::DragEnter, Qt::MoveAction));
    leave();
    Qt::DropAction op = Qt::IgnoreAction;
    EXPECT_TRUE(send(QEvent::DragEnter, Qt::LinkAction | Qt::MoveAction, &op));
    EXPECT_EQ(op, Qt::LinkAction);
    leave();
    EXPECT_TRUE(targeted.size() == 2 && targeted.last() == false);

    // A drag from inside the app (the shelf's own items).
    NotchHostingView& view = controller->hostingView();
    EXPECT_EQ(view.enterOrUpdate({true, {"text/uri-list"}, Qt::CopyAction}), Qt::IgnoreAction);
    EXPECT_EQ(view.enterOrUpdate({false, {"text/uri-list"}, Qt::CopyAction}), Qt::CopyAction);
    view.dragEnded();

    // A drop the target does not take leaves the tab alone.
    takes = false;
    model().select(QStringLiteral("other"));
    EXPECT_TRUE(send(QEvent::DragEnter));
    EXPECT_FALSE(send(QEvent::Drop));
    EXPECT_EQ(model().selectedTab(), u"other");
    EXPECT_FALSE(view.isTargeted());
}
