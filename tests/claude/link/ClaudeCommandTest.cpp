/*
 * Checks the pure parts of ClaudeCommand, without starting a process: the arguments and time out
 * of each invocation, and the reading of what `claude` prints. Most tests are tables of input and
 * expected value. Readers of output give std::nullopt for text they can't accept, which keeps
 * "unreadable" apart from an empty list.
 */
#include "claude/link/ClaudeCommand.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace std::chrono_literals;

TEST(ClaudeCommand, EveryInvocationWithItsTimeOut)
{
    auto words = [](const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    struct Case {
        ClaudeCommand command;
        QStringList arguments;
        std::optional<Duration> timeout;
    };
    const QString folder = QStringLiteral("/data/Tavik/Claude Plugin");
    const Case cases[] = {
        {ClaudeCommand::version(), words("--version"), 10s},
        {ClaudeCommand::pluginList(), words("plugin list --json"), 60s},
        {ClaudeCommand::marketplaceList(), words("plugin marketplace list --json"), 60s},
        {ClaudeCommand::marketplaceAdd(folder), words("plugin marketplace add") + QStringList{folder} + words("--scope user"), 60s},
        {ClaudeCommand::marketplaceUpdate(), words("plugin marketplace update tavik"), 60s},
        {ClaudeCommand::marketplaceRemove(), words("plugin marketplace remove tavik"), 60s},
        {ClaudeCommand::pluginInstall(), words("plugin install tavik@tavik --scope user"), 60s},
        {ClaudeCommand::pluginUninstall(), words("plugin uninstall tavik@tavik --scope user"), 60s},
        {ClaudeCommand::pluginEnable(QStringLiteral("project")), words("plugin enable tavik@tavik --scope project"), 60s},
        {ClaudeCommand::pluginEnable(std::nullopt), words("plugin enable tavik@tavik --scope user"), 60s},
        {ClaudeCommand::agents(), words("agents --json"), 10s},
        {ClaudeCommand::attach(QStringLiteral("1f0e-4")), words("attach 1f0e-4"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.command.arguments, c.arguments);
        EXPECT_EQ(c.command.timeout, c.timeout) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(ClaudeCommand, FailureMessageIsStandardErrorElseStandardOutput)
{
    // The fields are status, standard output and standard error. Whether standard error is empty
    // is decided before trimming, so whitespace there keeps "out" from being used further down.
    EXPECT_EQ(ClaudeCommand::failureMessage({1, "  out\n", QStringLiteral("\n err \n")}), QStringLiteral("err"));
    EXPECT_EQ(ClaudeCommand::failureMessage({1, "  out\n", QString()}), QStringLiteral("out"));
    // Whitespace alone is still standard error: nothing is left after trimming.
    EXPECT_EQ(ClaudeCommand::failureMessage({1, "out", QStringLiteral(" \n")}), QString());
    EXPECT_EQ(ClaudeCommand::failureMessage({1, "", QString()}), QString());
}

TEST(ClaudeCommand, VersionIsTheFirstPieceOfDottedNumbers)
{
    struct Case {
        const char* text;
        std::optional<QList<qint64>> numbers;
    };
    // Pieces are separated by whitespace, and each needs at least two numbers with nothing else
    // around the dots. In the second row `v2.1.0` is passed over for its letter and 2.1.287 is
    // taken. Signs are accepted, empty parts aren't, and a number of 20 digits exceeds qint64 and
    // rejects its piece.
    const Case cases[] = {
        {"2.1.352 (Claude Code)\n", QList<qint64>{2, 1, 352}},
        {"Claude Code v2.1.0 2.1.287 later", QList<qint64>{2, 1, 287}},
        {"3.0", QList<qint64>{3, 0}},
        {"+2.-1.3", QList<qint64>{2, -1, 3}},
        {"2", std::nullopt},
        {"v2.1.352", std::nullopt},
        {"2..1", std::nullopt},
        {"2.1.", std::nullopt},
        {"1.99999999999999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClaudeCommand::versionNumbers(QString::fromUtf8(c.text)), c.numbers) << c.text;
}

TEST(ClaudeCommand, PluginListsAreReadWholeOrFromTheirLastLine)
{
    const auto plugins = ClaudeCommand::installedPlugins(R"([{"id":"tavik@tavik","enabled":true,"scope":"user","errors":["hook failed"],"version":"1"},{"id":"x@y","enabled":false}])");
    ASSERT_TRUE(plugins);
    // An unknown key such as `version` is ignored. A missing scope or errors stays std::nullopt
    // instead of becoming a default.
    EXPECT_EQ(*plugins, (QList<ClaudeCommand::InstalledPlugin>{
                            {QStringLiteral("tavik@tavik"), true, QStringLiteral("user"), QStringList{QStringLiteral("hook failed")}},
                            {QStringLiteral("x@y"), false, std::nullopt, std::nullopt}}));
    // The whole text isn't JSON because of the warning, so the last line that isn't blank is tried
    // and gives one plugin. Spread over several lines, as in the next check, the list ends in a
    // lone `]`, which can't be read.
    EXPECT_EQ(ClaudeCommand::installedPlugins("Warning: something\n[{\"id\":\"a\",\"enabled\":true}]\n\n")->size(), 1);
    EXPECT_FALSE(ClaudeCommand::installedPlugins("Warning: something\n[\n{\"id\":\"a\",\"enabled\":true}\n]\n"));
    // An optional field may be absent, but present with the wrong type it makes the list
    // unreadable, as does a missing or non-boolean `enabled`.
    for (const QByteArray& bad : {QByteArray(R"([{"id":"a"}])"), QByteArray(R"([{"id":"a","enabled":"yes"}])"),
             QByteArray(R"([{"id":"a","enabled":true,"errors":"x"}])"), QByteArray(R"([{"id":"a","enabled":true,"errors":[1]}])"),
             QByteArray(R"([{"id":"a","enabled":true,"scope":2}])"), QByteArray("{}"), QByteArray("")})
        EXPECT_FALSE(ClaudeCommand::installedPlugins(bad)) << bad.toStdString();

    const auto markets = ClaudeCommand::marketplaces(R"([{"name":"tavik","source":"directory","path":"/p"},{"name":"other"}])");
    ASSERT_TRUE(markets);
    // The second entry has a name alone and is accepted, so source and path are optional. A source
    // given as an object, as below, is refused.
    EXPECT_EQ(markets->at(0), (ClaudeCommand::Marketplace{QStringLiteral("tavik"), QStringLiteral("directory"), QStringLiteral("/p")}));
    EXPECT_FALSE(ClaudeCommand::marketplaces(R"([{"name":"tavik","source":{"source":"directory"}}])"));
}
