#pragma once

#include "platform/ScreenList.h"

namespace tavik::test {

// Screens a test sets; the first is the primary one. Counts how often the list is read. A test
// that uses it lists this header among its sources, for moc.
class FakeScreenList final : public ScreenList {
    Q_OBJECT

public:
    QList<ScreenInfo> list;
    mutable int reads = 0;

    QList<ScreenInfo> screens() const override
    {
        ++reads;
        return list;
    }
    std::optional<ScreenInfo> primaryScreen() const override
    {
        if (list.isEmpty())
            return std::nullopt;
        return list.first();
    }
    void set(QList<ScreenInfo> screens)
    {
        list = std::move(screens);
        Q_EMIT screensChanged();
    }

    // A screen without a camera housing and without a top panel.
    static ScreenInfo plain(const QString& name, quint32 id, const QRectF& frame)
    {
        return ScreenInfo{name, id, frame, frame, 0, std::nullopt, std::nullopt};
    }
};

} // namespace tavik::test
