#include "notch/style/NotchShapeItem.h"
#include "notch/style/SymbolImageProvider.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tavik;

// One frame of the notch morphing at its open size: the outline with new radii, filled and
// stroked with the rim, as the shape item repaints while it animates.
static void BM_NotchShapeFrame(benchmark::State& state)
{
    NotchShapeItem item;
    item.setSize(QSizeF(528, 180));
    item.setFillColor(Qt::black);
    item.setEdgeWidth(1.5);
    item.setEdgeStart(0.4);
    item.setEdgeTop(Qt::transparent);
    item.setEdgeBottom(QColor::fromRgbF(1, 1, 1, 0.24f));
    QImage image(528, 180, QImage::Format_ARGB32_Premultiplied);
    qreal t = 0;
    for (auto _ : state) {
        t = t > 1 ? 0 : t + 0.01;
        item.setTopCornerRadius(6 + 8 * t);
        item.setBottomCornerRadius(12 + 20 * t);
        image.fill(Qt::transparent);
        QPainter p(&image);
        item.paint(&p);
    }
}
BENCHMARK(BM_NotchShapeFrame)->Unit(benchmark::kMicrosecond);

// Drawing one symbol image the first time a view asks for it.
static void BM_SymbolImage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SymbolImageProvider::render(QStringLiteral("gearshape.fill"), Qt::white, int(state.range(0))));
}
BENCHMARK(BM_SymbolImage)->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);
