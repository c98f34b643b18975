#include "activity/AbsentServices.h"
#include "activity/ActivityModule.h"
#include "activity/Announcer.h"
#include "activity/CompactLayout.h"
#include "activity/LiveActivity.h"
#include "activity/NotchDropTarget.h"
#include "app/core/Log.h"

#include <QImageReader>

#include <gtest/gtest.h>

using namespace tavik;
using Priority = LiveActivity::Priority;

namespace {

TEST(Priority, FromRawValueAcceptsOnlyZeroToFour)
{
    // Covers the whole range and the first value beyond each end, so a bound that is off by one
    // fails at -1 or 5.
    const std::vector<std::pair<int, std::optional<Priority>>> cases = {
        {-1, std::nullopt},
        {0, Priority::Background},
        {1, Priority::Ongoing},
        {2, Priority::Indicator},
        {3, Priority::Alert},
        {4, Priority::Hud},
        {5, std::nullopt},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(LiveActivity::priorityFromRawValue(raw), expected) << raw;
}

TEST(Priority, OrdersByRawValue)
{
    EXPECT_GT(Priority::Hud, Priority::Alert);
    EXPECT_GT(Priority::Alert, Priority::Indicator);
    EXPECT_GT(Priority::Indicator, Priority::Ongoing);
    EXPECT_GT(Priority::Ongoing, Priority::Background);
    EXPECT_GE(Priority::Ongoing, Priority::Ongoing);
    EXPECT_LE(Priority::Background, Priority::Background);
}

TEST(ActivityID, IsTheExactText)
{
    EXPECT_NE(ActivityID("battery"), ActivityID("Battery"));
    // Equality goes by content: an ID joined at run time matches the literal.
    EXPECT_EQ(ActivityID(QStringLiteral("api.") + QStringLiteral("job")), ActivityID("api.job"));
    EXPECT_EQ(ActivityID("claude-code.peek"), ActivityID(QStringLiteral("claude-code.peek")));
    // Equal IDs must hash alike, or a lookup in a hashed container would miss an entry that is
    // there.
    EXPECT_EQ(qHash(ActivityID("timer")), qHash(ActivityID(QStringLiteral("timer"))));
}

TEST(NotchDropTarget, AcceptedTypesStartWithTheFixedOnesThenTheReadableImageTypes)
{
    const QStringList& types = NotchDropTarget::acceptedTypes();
    const QStringList fixed{"text/uri-list", "text/uri-list", "text/plain", "text/rtf", "text/html",
        "application/pdf", "image/tiff", "image/png", "XdndDirectSave0"};
    ASSERT_GE(types.size(), fixed.size());
    EXPECT_EQ(types.mid(0, fixed.size()), fixed);

    QStringList images;
    for (const QByteArray& t : QImageReader::supportedMimeTypes())
        images << QString::fromLatin1(t);
    EXPECT_TRUE(images.contains("image/png"));
    EXPECT_EQ(types.mid(fixed.size()), images); // repeats of png and friends kept
    // The same address on a second call shows that callers share one list and do not get a fresh
    // copy.
    EXPECT_EQ(&NotchDropTarget::acceptedTypes(), &types);
}

TEST(CompactLayout, WingsAreTheNotchHeightPlusTheActivitysExtra)
{
    LiveActivity a;
    a.wingExtra = 8;
    QObject ns;
    const CompactLayout layout = CompactLayout::forActivity(a, 200, 32, &ns);
    // The wing is the notch height plus the extra, 32 + 8 = 40, while the layout's own height
    // stays 32.
    EXPECT_EQ(layout, (CompactLayout{200, 40, 32, &ns}));
}

TEST(ViewBuilder, LosesItsModelWhenTheModuleDropsIt)
{
    auto model = std::make_unique<QObject>();
    ViewBuilder b{QStringLiteral("Tavik.Timer"), QStringLiteral("TimerCompactView"), model.get()};
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.modelObject(), model.get());
    // The builder does not own its model. Once the owner destroys it, the builder must report null
    // and not a dangling pointer.
    model.reset();
    EXPECT_EQ(b.modelObject(), nullptr);
    EXPECT_FALSE(ViewBuilder{}.isValid());
}

TEST(AbsentServices, HaveNothingAndRefuseTheVolume)
{
    AbsentNowPlayingService nowPlaying;
    EXPECT_EQ(nowPlaying.info(), nullptr);
    EXPECT_FALSE(nowPlaying.hasInfo());
    EXPECT_TRUE(nowPlaying.ambientArtwork().isNull());
    EXPECT_FALSE(nowPlaying.unavailableReason());
    // Commands to the absent service must return quietly and leave it without info, which the
    // repeated check confirms.
    nowPlaying.send(NowPlayingCommand::NextTrack);
    nowPlaying.togglePlayPause();
    EXPECT_FALSE(nowPlaying.hasInfo());

    AbsentVolumeMonitor volume;
    EXPECT_EQ(volume.level(), 0.0f);
    // A refused change is told by the return value, and the level stays at 0.
    EXPECT_FALSE(volume.setVolume(0.5f));
    EXPECT_EQ(volume.level(), 0.0f);

    AbsentAudioOutputs outputs;
    outputs.refresh();
    EXPECT_EQ(outputs.outputCount(), 0);
    EXPECT_EQ(outputs.output(0), nullptr);
    EXPECT_FALSE(outputs.currentID());
}

TEST(ActivityModule, PreviewsDefaultToNone)
{
    struct Quiet final : ActivityModule {
        void start(ActivityCenter&) override {}
        void stop() override {}
    } quiet;
    EXPECT_TRUE(quiet.previews().isEmpty());
}

TEST(LogAnnouncer, NotesTheRequestWithTheTextKeptPrivate)
{
    // Must exist before the announcement is made, so that the line is captured.
    LogCapture capture;
    LogAnnouncer().announce(QStringLiteral("Meeting with Dana"), kAnnouncementPriority);
    EXPECT_EQ(capture.messages("notch"), QStringList{"Announcement at priority 50: <private>"});
}

} // namespace
