/*
 * Checks onboarding step names, parses the what's-new feature list, clears the stored onboarding
 * progress, and implements the absent updater, settings window and onboarding. Those absent
 * classes answer a request by writing a notice to the app log and change no state.
 */
#include "AppServices.h"

#include "app/core/Log.h"
#include "app/core/UserDefaults.h"

namespace tavik {

std::optional<QString> onboardingStep(const QString& text)
{
    static const QStringList plain{QStringLiteral("welcome"), QStringLiteral("meetNotch"), QStringLiteral("features"),
        QStringLiteral("finalTouches"), QStringLiteral("done")};
    static const QStringList permissions{QStringLiteral("calendars"), QStringLiteral("accessibility"),
        QStringLiteral("pasteFromOtherApps"), QStringLiteral("automation")};
    if (plain.contains(text))
        return text;
    // The prefix is 11 characters long, so "permission.calendars" leaves "calendars", which is
    // listed. A bare "calendars" or "permission." gives no step, and the comparison is
    // case-sensitive.
    const QString prefix = QStringLiteral("permission.");
    if (text.startsWith(prefix) && permissions.contains(text.mid(prefix.size())))
        return text;
    return std::nullopt;
}

QList<OnboardingFeature> parseWhatsNewFeatures(const QString& text)
{
    QList<OnboardingFeature> out;
    // For example, "shelf, timer ,,bogus,shelf" gives Shelf, Timer, Shelf: the empty piece is
    // dropped by the split and the unknown name by the conversion below.
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        // Spaces and tabs only: a line break is part of the name.
        qsizetype begin = 0, end = piece.size();
        // The begin < end test keeps a piece made only of blanks within bounds; it shrinks to an
        // empty name.
        while (begin < end && (piece[begin] == u' ' || piece[begin] == u'\t'))
            ++begin;
        while (end > begin && (piece[end - 1] == u' ' || piece[end - 1] == u'\t'))
            --end;
        if (const auto feature = fromString<OnboardingFeature>(QStringView(piece).mid(begin, end - begin)))
            out << *feature;
    }
    return out;
}

void resetOnboardingProgress(UserDefaults& defaults)
{
    // Each stored value has its own key, so a new piece of onboarding progress must be added here
    // to be reset with the others.
    for (const char* key : {"OnboardingVersion", "OnboardingStep", "OnboardingWaiting", "OnboardingOffered"})
        defaults.removeObject(QString::fromLatin1(key));
}

void AbsentUpdater::checkForUpdates() { SharedLoggers::app().notice("Check for Updates… asked; this build has no updater"); }

void AbsentUpdater::checkForUpdatesInBackground()
{
    SharedLoggers::app().notice("A background update check was asked; this build has no updater");
}

void AbsentSettingsWindow::show(std::optional<SettingsPane> pane)
{
    // No pane means that the window keeps its current one, hence the text in the log.
    SharedLoggers::app().notice("Settings asked on pane %{public}s; this build has no settings window",
        pane ? toString(*pane) : QStringLiteral("(current)"));
}

void AbsentOnboarding::show(std::optional<QString> step)
{
    SharedLoggers::app().notice("Onboarding asked at step %{public}s; this build has no onboarding", step.value_or(QStringLiteral("(none)")));
}

void AbsentOnboarding::showWhatsNew(const QList<OnboardingFeature>& features)
{
    QStringList names;
    for (OnboardingFeature f : features)
        names << toString(f);
    SharedLoggers::app().notice("What's new asked with %{public}s; this build has no onboarding", names.join(u','));
}

} // namespace tavik
