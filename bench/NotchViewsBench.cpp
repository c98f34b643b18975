#include "notch/style/NotchShape.h"
#include "notch/views/NotchAnimation.h"
#include "platform/WindowBoundingShape.h"

#include <benchmark/benchmark.h>

using namespace tavik;

// One frame of the window shape while the notch opens without a compositor: the outline with
// the frame's size and radii, as native pixels for the X server.
static void BM_OutlineToWindowShape(benchmark::State& state)
{
    const qreal dpr = qreal(state.range(0));
    const QRect bounds(0, 0, int(588 * dpr), int(224 * dpr));
    qreal t = 0;
    for (auto _ : state) {
        t = t > 1 ? 0 : t + 0.01;
        const qreal w = 212 + 316 * t;
        const QPainterPath outline = NotchShape{6 + 8 * t, 12 + 20 * t}.path(QRectF((588 - w) / 2, 0, w, 32 + 148 * t));
        benchmark::DoNotOptimize(nativePixelRegion(outline, dpr, bounds));
    }
}
BENCHMARK(BM_OutlineToWindowShape)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The eight values of the notch moved on by one frame along the opening spring.
static void BM_SpringFrame(benchmark::State& state)
{
    AnimatedValue values[8];
    for (AnimatedValue& v : values)
        v.animateTo(500, NotchAnimation::along(NotchSprings::openOrPeek()));
    for (auto _ : state) {
        for (AnimatedValue& v : values) {
            v.advance(1.0 / 60);
            if (!v.isMoving()) {
                v = AnimatedValue(0);
                v.animateTo(500, NotchAnimation::along(NotchSprings::openOrPeek()));
            }
        }
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_SpringFrame);
