#include "notch/style/NotchSpring.h"

#include "QmlTestEngine.h"

#include <QAnimationDriver>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tavik;

namespace {

// Moves Qt's animations only when the test steps it, so a spring runs in microseconds and the
// same way every time.
class StepDriver final : public QAnimationDriver {
public:
    void step(int ms)
    {
        elapsed_ += ms;
        advance();
    }
    qint64 elapsed() const override { return elapsed_; }

private:
    qint64 elapsed_ = 0;
};

struct Named {
    const char* name;
    NotchSpring spring;
};

const std::vector<Named> kSprings{
    {"openOrPeek", NotchSprings::openOrPeek()},   {"close", NotchSprings::close()},
    {"activityChange", NotchSprings::activityChange()}, {"hover", NotchSprings::hover()},
    {"dragNearby", NotchSprings::dragNearby()},   {"tabChange", NotchSprings::tabChange()},
    {"headerAlert", NotchSprings::headerAlert()}, {"undoOffer", NotchSprings::undoOffer()},
};

// The largest overshoot of the progress beyond the target.
qreal overshoot(const NotchSpring& s)
{
    qreal top = 1;
    for (qreal t = 0; t < 3; t += 1e-4)
        top = std::max(top, s.progress(t));
    return top - 1;
}

} // namespace

TEST(NotchSpring, TheNotchSpringsHaveTheirParameters)
{
    struct Case {
        NotchSpring spring;
        qreal response, damping;
    };
    for (const Case& c : {Case{NotchSprings::openOrPeek(), 0.45, 0.72}, Case{NotchSprings::close(), 0.35, 0.95},
                          Case{NotchSprings::activityChange(), 0.4, 0.8}, Case{NotchSprings::hover(), 0.2, 1.0},
                          Case{NotchSprings::dragNearby(), 0.35, 0.65}, Case{NotchSprings::tabChange(), 0.3, 1.0},
                          Case{NotchSprings::headerAlert(), 0.2, 1.0}, Case{NotchSprings::undoOffer(), 0.3, 0.85}}) {
        EXPECT_EQ(c.spring.response, c.response);
        EXPECT_EQ(c.spring.dampingFraction, c.damping);
    }
}

TEST(NotchSpring, MovesAsADampedSpringOfItsResponseAndFraction)
{
    // Underdamped springs overshoot by exp(-πζ/√(1-ζ²)); a critical one never does.
    for (const Named& n : kSprings) {
        const qreal z = n.spring.dampingFraction;
        const qreal expected = z < 1 ? std::exp(-std::numbers::pi * z / std::sqrt(1 - z * z)) : 0;
        EXPECT_NEAR(overshoot(n.spring), expected, 1e-4) << n.name;
    }
    // An undamped spring of response r first reaches the target after r/4 and swings back at r/2.
    const NotchSpring undamped{0.4, 0};
    EXPECT_NEAR(undamped.progress(0.1), 1, 1e-9);
    EXPECT_NEAR(undamped.progress(0.2), 2, 1e-9);
    // Critical damping: 1 - e^{-ωt}(1 + ωt).
    const qreal w = 2 * std::numbers::pi / 0.2;
    EXPECT_NEAR(NotchSprings::hover().progress(0.05), 1 - std::exp(-w * 0.05) * (1 + w * 0.05), 1e-12);
    // An overdamped spring creeps in without overshoot.
    const NotchSpring overdamped{0.3, 2.0};
    EXPECT_EQ(overshoot(overdamped), 0);
    EXPECT_LT(overdamped.progress(0.3), NotchSprings::tabChange().progress(0.3));

    // Settle times within 1 % (worked out from the closed forms): a critical spring settles in
    // 6.64/ω; the bouncy drag spring takes longer than the stiffer hover one.
    EXPECT_NEAR(NotchSprings::hover().settleTime(), 6.6384 / w, 1e-3);
    EXPECT_GT(NotchSprings::dragNearby().settleTime(), NotchSprings::close().settleTime());
    EXPECT_TRUE(std::isinf(undamped.settleTime()));
}

TEST(NotchSpring, OutOfRangeParametersStayFinite)
{
    for (const NotchSpring s : {NotchSpring{0, 1}, NotchSpring{-1, 0.5}, NotchSpring{NAN, NAN}, NotchSpring{0.3, -2}}) {
        EXPECT_TRUE(std::isfinite(s.qtSpring()));
        EXPECT_TRUE(std::isfinite(s.qtDamping()));
        EXPECT_TRUE(std::isfinite(s.progress(0.1)));
    }
}

// The real SpringAnimation, stepped frame by frame, keeps within a frame (16 ms) of the continuous
// spring all the way and settles when it does.
TEST(NotchSpring, QtSpringAnimationFollowsTheSpring)
{
    StepDriver driver;
    driver.install();
    test::QmlTestEngine qml;
    for (const Named& n : kSprings) {
        const QByteArray text = QStringLiteral(R"(
            import QtQuick
            import Tavik.Notch.Style
            Item {
                property real value: 0
                Behavior on value { NotchSpringAnimation { preset: NotchSprings.make(%1, %2) } }
            })")
                                    .arg(n.spring.response)
                                    .arg(n.spring.dampingFraction)
                                    .toUtf8();
        auto item = qml.create(text);
        ASSERT_TRUE(item);
        item->setProperty("value", 100.0);
        // The animation timers start from the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        int framesOff = 0; // frames not within one frame's time of the continuous spring
        qreal lastOutside = 0; // the last frame more than 1 % away from the target
        for (int frame = 1; frame <= 200; ++frame) {
            driver.step(16);
            const qreal t = frame * 0.016;
            const qreal x = item->property("value").toReal();
            qreal lo = 2, hi = -1;
            for (qreal u = t - 0.016; u <= t + 0.016; u += 0.001) {
                lo = std::min(lo, n.spring.progress(u));
                hi = std::max(hi, n.spring.progress(u));
            }
            if (x < 100 * lo - 0.25 || x > 100 * hi + 0.25)
                ++framesOff;
            if (std::abs(100 - x) > 1)
                lastOutside = t;
        }
        EXPECT_NEAR(item->property("value").toReal(), 100, 1e-9) << n.name << " comes to rest on the target";
        EXPECT_EQ(framesOff, 0) << n.name << " keeps within a frame of the continuous spring";
        EXPECT_NEAR(lastOutside, n.spring.settleTime(), 0.033) << n.name << " settles within two frames of the spring";
    }
    driver.uninstall();
}
