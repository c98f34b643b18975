/*
 * Describes the `claude` command lines the app uses and reads what they print. The factory
 * functions pair an argument list with a time-out and run nothing themselves. The readers take the
 * captured output: installedPlugins() and marketplaces() share readList(), which finds the JSON
 * list and applies a check to each element, and they answer with nothing rather than a partial
 * list.
 */
#include "claude/link/ClaudeCommand.h"
#include "claude/link/JsonFields.h"

#include "claude/link/json/JSONValue.h"

#include <QRegularExpression>

namespace tavik {

namespace {

using namespace std::chrono_literals;

// kShort bounds the version and agents commands, kPlugin everything built through plugin().
constexpr Duration kShort = 10s;
constexpr Duration kPlugin = 60s;

// Puts "plugin" in front, so pluginList() becomes `plugin list --json` with 60 s to finish.
ClaudeCommand plugin(QStringList arguments)
{
    return {QStringList{QStringLiteral("plugin")} + arguments, kPlugin};
}


std::optional<JSONValue::Array> listIn(QByteArrayView output)
{
    // The whole output is tried first, which accepts a list spread over several lines. Failing
    // that, the last non-empty line is tried, so notices printed before a one-line list are
    // skipped: "Checking\n[]\n" gives the list from "[]".
    if (std::optional<JSONValue> whole = JSONValue::decode(output); whole && whole->array())
        return *whole->array();
    QByteArray last;
    for (const QByteArray& piece : QByteArray(output.data(), output.size()).split('\n'))
        if (!piece.isEmpty())
            last = piece;
    if (std::optional<JSONValue> line = JSONValue::decode(last); line && line->array())
        return *line->array();
    return std::nullopt;
}

// `read` fills a default-made item and returns false to reject it. One rejected element fails the
// whole listing, while an empty list gives an empty QList, so callers can tell "none" from "not
// understood".
template <class T, class Read> std::optional<QList<T>> readList(QByteArrayView output, Read read)
{
    const std::optional<JSONValue::Array> elements = listIn(output);
    if (!elements)
        return std::nullopt;
    QList<T> out;
    for (const JSONValue& element : *elements) {
        T item;
        if (!element.object() || !read(element, item))
            return std::nullopt;
        out.append(std::move(item));
    }
    return out;
}

} // namespace

ClaudeCommand ClaudeCommand::version() { return {{QStringLiteral("--version")}, kShort}; }
ClaudeCommand ClaudeCommand::pluginList() { return plugin({QStringLiteral("list"), QStringLiteral("--json")}); }
ClaudeCommand ClaudeCommand::marketplaceList()
{
    return plugin({QStringLiteral("marketplace"), QStringLiteral("list"), QStringLiteral("--json")});
}
// The folder is an argument of its own and passes through no shell, so spaces in it need no
// quoting.
ClaudeCommand ClaudeCommand::marketplaceAdd(const QString& pluginFolder)
{
    return plugin({QStringLiteral("marketplace"), QStringLiteral("add"), pluginFolder, QStringLiteral("--scope"), kUserScope});
}
ClaudeCommand ClaudeCommand::marketplaceUpdate() { return plugin({QStringLiteral("marketplace"), QStringLiteral("update"), kMarketplace}); }
ClaudeCommand ClaudeCommand::marketplaceRemove() { return plugin({QStringLiteral("marketplace"), QStringLiteral("remove"), kMarketplace}); }
ClaudeCommand ClaudeCommand::pluginInstall()
{
    return plugin({QStringLiteral("install"), kPluginID, QStringLiteral("--scope"), kUserScope});
}
ClaudeCommand ClaudeCommand::pluginUninstall()
{
    return plugin({QStringLiteral("uninstall"), kPluginID, QStringLiteral("--scope"), kUserScope});
}
// A given scope is passed on unchanged; without one kUserScope is used, the scope that
// pluginInstall() installs to.
ClaudeCommand ClaudeCommand::pluginEnable(const std::optional<QString>& scope)
{
    return plugin({QStringLiteral("enable"), kPluginID, QStringLiteral("--scope"), scope.value_or(kUserScope)});
}
ClaudeCommand ClaudeCommand::agents() { return {{QStringLiteral("agents"), QStringLiteral("--json")}, kShort}; }
// Carries no time-out. ClaudeCLI::run() requires a Duration, so this command cannot be passed on
// to it the way the others can.
ClaudeCommand ClaudeCommand::attach(const QString& sessionID) { return {{QStringLiteral("attach"), sessionID}, std::nullopt}; }

// Standard output is used only when standard error holds no characters at all; the choice is made
// before the trimming.
QString ClaudeCommand::failureMessage(const ClaudeCLI::Output& output)
{
    const QString text = output.standardError.isEmpty() ? QString::fromUtf8(output.standardOutput) : output.standardError;
    return text.trimmed();
}

// Returns the numbers of the first word that is a dotted version throughout. "2.1.34 (Claude
// Code)" gives 2, 1, 34. A lone "2" is skipped for want of a dot, and "v2.1" because "v2" is not a
// number.
std::optional<QList<qint64>> ClaudeCommand::versionNumbers(const QString& text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    for (const QString& piece : text.split(whitespace, Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('.'));
        if (parts.size() < 2)
            continue;
        QList<qint64> numbers;
        for (const QString& part : parts) {
            bool ok = false;
            const qint64 n = part.toLongLong(&ok);
            // toLongLong() rejects a part too large for 64 bits, and the pattern limits the rest
            // to digits with an optional sign. An empty part, as in "1..2", fails as well.
            if (!ok || !integer.match(part).hasMatch())
                break;
            numbers.append(n);
        }
        // A part that failed ended the loop early and left `numbers` shorter than `parts`; the
        // search then goes on with the next word.
        if (numbers.size() == parts.size())
            return numbers;
    }
    return std::nullopt;
}

std::optional<QList<ClaudeCommand::InstalledPlugin>> ClaudeCommand::installedPlugins(QByteArrayView output)
{
    return readList<InstalledPlugin>(output, [](const JSONValue& e, InstalledPlugin& p) {
        const JSONValue* id = e.member(QStringLiteral("id"));
        const JSONValue* enabled = e.member(QStringLiteral("enabled"));
        // Both members are required, and `enabled` has to convert to a boolean: a plugin whose
        // state is unclear fails the listing instead of passing as disabled.
        if (!id || !id->string() || !enabled || !enabled->toBool())
            return false;
        p.id = *id->string();
        p.enabled = *enabled->toBool();
        if (!optionalText(e, "scope", p.scope))
            return false;
        // A missing or null "errors" leaves the field at its default, while an empty list is
        // stored as an empty list. An entry that is not a text rejects the plugin, and with it the
        // whole listing.
        if (const JSONValue* errors = e.member(QStringLiteral("errors")); errors && !errors->isNull()) {
            if (!errors->array())
                return false;
            QStringList texts;
            for (const JSONValue& error : *errors->array()) {
                if (!error.string())
                    return false;
                texts.append(*error.string());
            }
            p.errors = texts;
        }
        return true;
    });
}

std::optional<QList<ClaudeCommand::Marketplace>> ClaudeCommand::marketplaces(QByteArrayView output)
{
    return readList<Marketplace>(output, [](const JSONValue& e, Marketplace& m) {
        const JSONValue* name = e.member(QStringLiteral("name"));
        if (!name || !name->string())
            return false;
        m.name = *name->string();
        // Only the name is required. The two other members may be absent, but if optionalText()
        // refuses either one the element is rejected.
        return optionalText(e, "source", m.source) && optionalText(e, "path", m.path);
    });
}

} // namespace tavik
