#pragma once

namespace tavik {

// Trackpad feedback. Linux desktops have no haptic trackpads, so the app's performer does
// nothing; tests record the patterns.
class HapticPerformer {
public:
    enum class Pattern { Alignment, Generic };
    virtual ~HapticPerformer() = default;
    virtual void perform(Pattern pattern) = 0;

    // The app's performer.
    static HapticPerformer& none();
};

} // namespace tavik
