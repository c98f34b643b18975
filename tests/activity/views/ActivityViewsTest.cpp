/*
 * Loads the activity views in a real QML engine and measures what they lay out, hand on, log and
 * say to accessibility. Most tests show a view by type name, set its layout and then its builder
 * or activity as properties, and look up the resulting items by object name. The views come from a
 * test module whose texts are read from a shared view model, so a changed model can be followed to
 * the screen. The last test needs no engine and checks only the name rules.
 */
#include "activity/CompactLayout.h"
#include "activity/LiveActivity.h"
#include "activity/views/ActivityViews.h"
#include "app/core/Log.h"

#include "QmlTestEngine.h"
#include "TestViewModel.h"

#include <QQmlProperty>

#include <gtest/gtest.h>

using namespace tavik;
using test::TestViewModel;

namespace {

const QString kTestViews = QStringLiteral("Tavik.TestViews");

ViewBuilder builder(const char* type, QObject* model)
{
    return ViewBuilder{kTestViews, QString::fromLatin1(type), model};
}

// Without a detail type the detail stays a default builder, which is how an activity says it has
// none. The model is only pointed to, so it must outlive the use of the activity.
LiveActivity activity(TestViewModel* model, const char* detailType = nullptr)
{
    LiveActivity a;
    a.id = ActivityID("test");
    a.priority = LiveActivity::Priority::Ongoing;
    a.compact = builder("TestWings", model);
    if (detailType)
        a.detail = builder(detailType, model);
    return a;
}

// Searches the whole tree under root by object name, and gives null for a null root or when
// nothing of type T has that name.
template <class T = QQuickItem> T* child(QObject* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Maps the middle of the item into the other's coordinates, so a check holds however many parents
// lie between them.
QPointF centreIn(QQuickItem* item, QQuickItem* in)
{
    return item->mapToItem(in, QPointF(item->width() / 2, item->height() / 2));
}

// An attached Accessible property, read in the context of a document that imports QtQuick (a
// loaded view's own context imports its module only).
QVariant accessible(QObject* item, const char* property, QObject* document = nullptr)
{
    return QQmlProperty::read(item, QStringLiteral("Accessible.") + QString::fromLatin1(property), qmlContext(document ? document : item));
}

// Qt's own warnings while it lives (failed assignments, binding loops).
class QtWarnings {
public:
    // Only what is reported after this point is collected, so make it before the view under test.
    // The destructor puts the former handler back.
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    // Empties the list as it returns it, so a second call gives only what came since.
    QStringList take() { return std::exchange(collected(), {}); }

private:
    // Static because Qt takes a plain function as handler, with no object to pass along. Instances
    // therefore share one list.
    static QStringList& collected()
    {
        static QStringList list;
        return list;
    }
    // Other message types are dropped, and nothing is passed on to the former handler.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            collected() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

// A 200 x 32 notch whose activities have 8 points of wing extra.
const CompactLayout kLayout{200, 40, 32, nullptr};

class ActivityViewsTest : public ::testing::Test {
protected:
    // Wraps the type in a small document with the imports the views need. The name is pasted in as
    // source text, so it has to be a plain type name.
    QQuickItem* show(const char* type, QSize size = {600, 120})
    {
        return qml.show(QByteArrayLiteral("import QtQuick\nimport Tavik.Activity\nimport Tavik.TestViews\n") + type + " {}", size);
    }

    test::QmlTestEngine qml;
    TestViewModel model{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("A detail")};
};

} // namespace

TEST_F(ActivityViewsTest, WingsKeepTheirWidthAndGiveWhatIsLeftToTheGap)
{
    QQuickItem* wings = show("TestWings");
    ASSERT_TRUE(wings);
    wings->setProperty("layout", QVariant::fromValue(kLayout));
    // Handed over as a plain QObject pointer, so the variant does not hold a TestViewModel
    // pointer.
    wings->setProperty("model", QVariant::fromValue<QObject*>(&model));
    // 40 + 200 + 40 = 280.
    EXPECT_EQ(wings->implicitWidth(), 280) << "two wings and the notch between them";
    EXPECT_EQ(wings->implicitHeight(), 32);

    struct Case {
        std::optional<qreal> width; // unset: its own width
        qreal trailingX;
    };
    // The trailing wing starts at the width less 40: 280 gives 240 and 400 gives 360. At 100 that
    // would be 60, inside the notch, so it stays at 40 + 200 = 240 and sticks out of the frame.
    for (const Case& c : {Case{std::nullopt, 240}, Case{400, 360}, Case{100, 240}}) {
        if (c.width)
            wings->setWidth(*c.width);
        else
            wings->resetWidth();
        const std::string label = c.width ? std::to_string(*c.width) : "own width";
        auto* leading = child(wings, "leadingFrame");
        auto* trailing = child(wings, "trailingFrame");
        EXPECT_EQ(leading->x(), 0) << label;
        EXPECT_EQ(leading->width(), 40) << label;
        EXPECT_EQ(leading->height(), 32) << label;
        EXPECT_EQ(trailing->x(), c.trailingX) << label << ": never closer than the notch's width";
        EXPECT_EQ(trailing->width(), 40) << label;
        const QPointF left = centreIn(child(wings, "leadingText"), wings);
        const QPointF right = centreIn(child(wings, "trailingText"), wings);
        // Half of the 40 point wing; the tolerance allows for text whose size is not a whole
        // number.
        EXPECT_NEAR(left.x(), 20, 0.5) << label << ": centred in its wing";
        EXPECT_NEAR(left.y(), 16, 0.5) << label;
        EXPECT_NEAR(right.x(), c.trailingX + 20, 0.5) << label;
        EXPECT_NEAR(right.y(), 16, 0.5) << label;
    }

    // A taller frame centres the wings in it.
    wings->setHeight(60);
    // (60 - 32) / 2 = 14 above the wings, which puts their middle at 14 + 16 = 30.
    EXPECT_EQ(child(wings, "leadingFrame")->y(), 14);
    EXPECT_NEAR(centreIn(child(wings, "trailingText"), wings).y(), 30, 0.5);
}

TEST_F(ActivityViewsTest, BuilderViewMakesTheTypeAndHandsItTheModelAndLayout)
{
    // Made before the view, so that warnings from loading it count too.
    QtWarnings warnings;
    QQuickItem* view = show("ActivityBuilderView");
    ASSERT_TRUE(view);
    view->setProperty("layout", QVariant::fromValue(kLayout));
    view->setProperty("builder", QVariant::fromValue(builder("TestWings", &model)));
    auto* made = qobject_cast<QQuickItem*>(view->property("item").value<QObject*>());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->objectName(), u"testWings");
    EXPECT_EQ(made->property("model").value<QObject*>(), &model);
    EXPECT_EQ(made->property("wingWidth").toReal(), 40) << "the layout arrived";
    EXPECT_EQ(child(made, "leadingText")->property("text").toString(), u"Left");
    EXPECT_EQ(view->width(), 280) << "as large as the view it made";
    EXPECT_EQ(view->height(), 32);

    // The same type with another model keeps the view and hands it the new model.
    TestViewModel other(QStringLiteral("L2"), QStringLiteral("R2"));
    view->setProperty("builder", QVariant::fromValue(builder("TestWings", &other)));
    // The same pointer proves that the item was reused and not made anew.
    EXPECT_EQ(view->property("item").value<QObject*>(), made);
    EXPECT_EQ(made->property("model").value<QObject*>(), &other);
    EXPECT_EQ(child(made, "leadingText")->property("text").toString(), u"L2");

    // Another type replaces it; a type without a layout takes none.
    view->setProperty("builder", QVariant::fromValue(builder("TestDot", &other)));
    auto* dot = view->property("item").value<QObject*>();
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->objectName(), u"testDot");
    EXPECT_EQ(dot->property("model").value<QObject*>(), &other);

    // An invalid variant clears the builder, and the item it made must go with it.
    view->setProperty("builder", QVariant());
    EXPECT_FALSE(view->property("item").value<QObject*>());
    // Covers every step above. Assigning a layout to the dot, which has no such property, would be
    // expected to show up here.
    EXPECT_EQ(warnings.take(), QStringList());
}

TEST_F(ActivityViewsTest, BuildersThatNameNoLoadableTypeMakeNothing)
{
    LogCapture log;
    struct Case {
        const char* uri;
        const char* type;
        const char* logged; // the start of the one log line
    };
    // The first two are well-formed names that fail on loading, so the expected text stops before
    // the reason. The other three are refused for their form: a line break in the module, braces
    // in the type, and a type that starts in lower case.
    const Case cases[] = {
        {"Tavik.TestViews", "NoSuchView", "Cannot load the view Tavik.TestViews.NoSuchView: "},
        {"Tavik.NoSuchModule", "TestWings", "Cannot load the view Tavik.NoSuchModule.TestWings: "},
        {"Tavik.TestViews\nimport QtQuick", "Rectangle", "Cannot load the view Tavik.TestViews\nimport QtQuick.Rectangle: not a module"},
        {"Tavik.TestViews", "TestWings {}\nItem", "Cannot load the view Tavik.TestViews.TestWings {}\nItem: not a module"},
        {"Tavik.TestViews", "testWings", "Cannot load the view Tavik.TestViews.testWings: not a module"},
    };
    for (const Case& c : cases) {
        // Leaves only this case's lines to be counted.
        log.clear();
        // Twice: the failure is told once.
        for (int i = 0; i < 2; ++i) {
            // A new view each time, so what remembers that the failure was told must outlive a
            // single view.
            QQuickItem* view = show("ActivityBuilderView");
            ASSERT_TRUE(view);
            view->setProperty("builder", QVariant::fromValue(ViewBuilder{QString::fromUtf8(c.uri), QString::fromUtf8(c.type), &model}));
            EXPECT_FALSE(view->property("item").value<QObject*>()) << c.type;
            // A view that made nothing takes up no width.
            EXPECT_EQ(view->width(), 0);
        }
        const QStringList lines = log.messages(QStringLiteral("notch"));
        ASSERT_EQ(lines.size(), 1) << c.type;
        EXPECT_TRUE(lines.first().startsWith(QString::fromUtf8(c.logged))) << lines.first().toStdString();
    }
}

TEST_F(ActivityViewsTest, PeekShowsTheWingsAndOneStyledLineOfDetailUnderThem)
{
    QQuickItem* peek = show("ActivityPeekView");
    ASSERT_TRUE(peek);
    peek->setProperty("layout", QVariant::fromValue(kLayout));
    peek->setProperty("activity", QVariant::fromValue(activity(&model, "TestDetail")));
    // The wings need 280 of the 360, which leaves 40 on each side. Of the height, 64 - 32 = 32 is
    // left for the detail.
    peek->setSize({360, 64});

    auto* wings = child(peek, "testWings");
    auto* detail = child(peek, "testDetail");
    ASSERT_TRUE(wings && detail);
    EXPECT_EQ(wings->mapToItem(peek, QPointF(0, 0)), QPointF(40, 0)) << "the wings on top, centred";
    EXPECT_EQ(detail->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(detail->property("font").value<QFont>().weight(), QFont::Normal);
    EXPECT_EQ(detail->property("color").value<QColor>(), QColor(Qt::white));
    const QPointF centre = centreIn(detail, peek);
    EXPECT_NEAR(centre.x(), 180, 0.5);
    // The detail's space runs from 32 to 64, so its middle is at 48.
    EXPECT_NEAR(centre.y(), 32 + 16, 0.5) << "centred in the height left under the wings";
    EXPECT_EQ(detail->property("text").toString(), u"A detail");
    EXPECT_EQ(accessible(peek, "name").toString(), u"Left Right, A detail") << "one element saying both";
    EXPECT_TRUE(accessible(wings, "ignored", peek).toBool()) << "the parts are not read out on their own";
    EXPECT_TRUE(accessible(detail, "ignored", peek).toBool());

    // A long detail stays on one line within the insets.
    model.setDetail(QStringLiteral("A detail far too long for the peek of the notch, which has room for one line of it only"));
    EXPECT_EQ(detail->property("lineCount").toInt(), 1);
    EXPECT_TRUE(detail->property("truncated").toBool());
    EXPECT_EQ(detail->mapToItem(peek, QPointF(0, 0)).x(), 18);
    // An inset of 18 on each side leaves 324. The text is cut to that width and does not widen the
    // peek.
    EXPECT_EQ(detail->width(), 360 - 36);
    EXPECT_EQ(detail->height(), detail->implicitHeight());
    // The name is built from the full text, not from the shortened line on screen.
    EXPECT_TRUE(accessible(peek, "name").toString().endsWith(u"which has room for one line of it only")) << "says all of it";
}

TEST_F(ActivityViewsTest, PeekWithoutDetailIsItsWingsAlone)
{
    QQuickItem* peek = show("ActivityPeekView");
    ASSERT_TRUE(peek);
    peek->setProperty("layout", QVariant::fromValue(kLayout));
    peek->setProperty("activity", QVariant::fromValue(activity(&model)));
    EXPECT_TRUE(child(peek, "testWings"));
    // The holder for the detail is still there, but it has made no item.
    EXPECT_FALSE(child(peek, "detail")->property("item").value<QObject*>());
    // Exactly the size of the wings, so an absent detail leaves no gap below them.
    EXPECT_EQ(peek->implicitWidth(), 280);
    EXPECT_EQ(peek->implicitHeight(), 32);
    EXPECT_EQ(accessible(peek, "name").toString(), u"Left Right");

    // A composed detail reads the size and colour from its own properties.
    peek->setProperty("activity", QVariant::fromValue(activity(&model, "TestDetailRow")));
    // The peek is already showing here, so this also checks that a detail can arrive with a later
    // activity.
    auto* row = child(peek, "testDetailRow");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("pixelSize").toInt(), 12);
    EXPECT_EQ(row->property("baseColor").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(child(row, "rowText")->property("font").value<QFont>().pixelSize(), 12);
    // The wings' 32 plus whatever height the row asks for, with no spacing added between them.
    EXPECT_EQ(peek->implicitHeight(), 32 + row->implicitHeight());
    EXPECT_EQ(accessible(peek, "name").toString(), u"Left Right") << "a composed detail says what its own name says";
}

TEST(ActivityViewNames, OnlyDottedIdentifiersAndTypeNamesPass)
{
    // Each part between dots starts with a letter or an underscore; digits may follow.
    for (const char* uri : {"Tavik", "Tavik.Activity", "Tavik.Notch.Style", "_a.b2"})
        EXPECT_TRUE(ActivityViews::isModuleUri(QString::fromLatin1(uri))) << uri;
    // Covers empty parts at the start, middle and end, a leading digit, and characters that do not
    // belong in an identifier.
    for (const char* uri : {"", ".Tavik", "Tavik.", "Tavik..A", "2a", "Tavik Activity", "Tavik/Activity", "Tavik;"})
        EXPECT_FALSE(ActivityViews::isModuleUri(QString::fromLatin1(uri))) << uri;
    for (const char* type : {"TestWings", "A", "View_2"})
        EXPECT_TRUE(ActivityViews::isTypeName(QString::fromLatin1(type))) << type;
    // Stricter than a module part: one name without dots, starting with a capital, so even "_A" is
    // refused.
    for (const char* type : {"", "testWings", "A.B", "A B", "A{}", "_A"})
        EXPECT_FALSE(ActivityViews::isTypeName(QString::fromLatin1(type))) << type;
}
