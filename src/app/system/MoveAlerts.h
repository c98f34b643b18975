#pragma once

#include <QString>

namespace tavik {

// The two alerts of the offer to move the app into an Applications folder. Both are modal.
class MoveAlerts {
public:
    struct Answer {
        bool move = false;         // "Move to Applications" was pressed
        bool dontAskAgain = false; // "Don't ask again" was ticked, whichever button was pressed
    };

    virtual ~MoveAlerts() = default;
    virtual Answer askToMove() = 0;
    virtual void showMoveFailed(const QString& informativeText) = 0;
};

// The real alerts, as message boxes.
class DialogMoveAlerts final : public MoveAlerts {
public:
    Answer askToMove() override;
    void showMoveFailed(const QString& informativeText) override;
};

} // namespace tavik
