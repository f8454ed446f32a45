/*
 * Installs hot-key commands as GNOME custom shortcuts by running the gsettings program. forActions
 * turns the actions and their stored keys into shortcuts, and add reads GNOME's current list,
 * writes each shortcut's entry and then extends the list if a path is new. Values cross to
 * gsettings and back as GVariant text, so the parse and format functions must agree with each
 * other. The first failing step ends add with its error, and entries written before it stay
 * written.
 */
#include "GnomeCustomShortcuts.h"

#include "HotKeyTriggers.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString kListSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kListKey = QStringLiteral("custom-keybindings");
const QString kEntrySchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
const QString kEntryFolder = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
// Applies to the start and to the finish separately, so one call may block for up to twice this
// long.
constexpr int kGsettingsTimeoutMs = 15000;

// Reads one quoted GVariant string at text[pos] (single or double quotes, C-style escapes).
std::optional<QString> readQuoted(const QString& text, qsizetype& pos) {
    // The caller must have pos on the opening quote. On success pos ends just past the closing
    // quote, ready for the comma or bracket that follows.
    const QChar quote = text.at(pos++);
    QString value;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c == quote)
            return value;
        if (c != QLatin1Char('\\')) {
            value += c;
            continue;
        }
        // A backslash as the last character escapes nothing, so the text is unreadable.
        if (pos >= text.size())
            return std::nullopt;
        const QChar e = text.at(pos++);
        switch (e.unicode()) {
        case 'n':
            value += QLatin1Char('\n');
            break;
        case 't':
            value += QLatin1Char('\t');
            break;
        case 'r':
            value += QLatin1Char('\r');
            break;
        case 'a':
            value += QChar(7);
            break;
        case 'b':
            value += QChar(8);
            break;
        case 'f':
            value += QChar(12);
            break;
        case 'v':
            value += QChar(11);
            break;
        case 'u':
        case 'U': {
            const int digits = e == QLatin1Char('u') ? 4 : 8;
            bool ok = false;
            // Near the end of the text mid returns fewer digits than asked for, and these could
            // still parse as a number; the length check below rejects them.
            const uint code = text.mid(pos, digits).toUInt(&ok, 16);
            if (!ok || pos + digits > text.size())
                return std::nullopt;
            pos += digits;
            const char32_t codePoint = code;
            // Going through UCS-4 lets an eight-digit code above FFFF become a surrogate pair,
            // which a single QChar could not hold.
            value += QString::fromUcs4(&codePoint, 1);
            break;
        }
        default:
            value += e; // \\ \' \" and anything else stand for themselves
        }
    }
    return std::nullopt;
}

} // namespace

GnomeCustomShortcuts::GnomeCustomShortcuts(QProcessEnvironment environment) : m_environment(std::move(environment)) {}

QString GnomeCustomShortcuts::entryPath(const QString& entry) {
    // The path of a relocatable schema has to end in a slash, and the list holds the paths in this
    // same form, which lets add find an entry again.
    return kEntryFolder + entry + QLatin1Char('/');
}

QString GnomeCustomShortcuts::commandLine(const QStringList& words) {
    // An empty word does not match, so it is written as '' and still counts as an argument.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/.,:=@+-]+$"));
    QStringList quoted;
    // Inside single quotes a shell takes everything literally but the quote itself, so that one is
    // closed, escaped and reopened: it's becomes 'it'\''s'.
    for (const QString& word : words) {
        if (plain.match(word).hasMatch())
            quoted << word;
        else
            quoted << QLatin1Char('\'') + QString(word).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                          QLatin1Char('\'');
    }
    return quoted.join(QLatin1Char(' '));
}

QList<GnomeShortcut> GnomeCustomShortcuts::forActions(const HotKeyActions& actions,
                                                      const QHash<int, quint32>& storedKeys, const QString& program,
                                                      const QString& displayName) {
    QList<GnomeShortcut> shortcuts;
    // The entry name depends on the action's name alone, so a later run reaches the same settings
    // path and updates it. An action without a stored key hands 0 to GnomeAccelerator.
    for (const HotKeyAction& action : actions)
        shortcuts << GnomeShortcut{
            QStringLiteral("bramblequill-") + action.name, displayName + QStringLiteral(": ") + action.description,
            commandLine({program, QStringLiteral("--") + action.name}), GnomeAccelerator(storedKeys.value(action.id))};
    return shortcuts;
}

std::optional<QStringList> GnomeCustomShortcuts::parseStringArray(const QString& input) {
    QString text = input.trimmed();
    // GVariant text puts this type prefix before an empty array, whose element type could not be
    // told otherwise.
    if (text.startsWith(QLatin1String("@as")))
        text = text.mid(3).trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return std::nullopt;
    QStringList strings;
    qsizetype pos = 1;
    auto skipBlanks = [&] {
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
    };
    skipBlanks();
    // The text is known to end in a bracket, so skipping blanks stops there at the latest and pos
    // is a valid index.
    if (text.at(pos) == QLatin1Char(']'))
        return pos == text.size() - 1 ? std::optional(strings) : std::nullopt;
    // Each round takes one string and the separator after it. For ['a', 'b'] the first round ends
    // on the comma and the second on the bracket. A comma right before the bracket fails, as the
    // next round finds no quote.
    while (pos < text.size()) {
        skipBlanks();
        if (pos >= text.size() || (text.at(pos) != QLatin1Char('\'') && text.at(pos) != QLatin1Char('"')))
            return std::nullopt;
        const std::optional<QString> value = readQuoted(text, pos);
        if (!value)
            return std::nullopt;
        strings << *value;
        skipBlanks();
        if (pos >= text.size())
            return std::nullopt;
        const QChar next = text.at(pos++);
        // The bracket must be the last character: ['a'] x] passes the check at the top but is
        // rejected here.
        if (next == QLatin1Char(']'))
            return pos == text.size() ? std::optional(strings) : std::nullopt;
        if (next != QLatin1Char(','))
            return std::nullopt;
    }
    return std::nullopt;
}

QString GnomeCustomShortcuts::formatString(const QString& text) {
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('\'');
}

QString GnomeCustomShortcuts::formatStringArray(const QStringList& strings) {
    if (strings.isEmpty())
        return QStringLiteral("@as []");
    QStringList quoted;
    for (const QString& s : strings)
        quoted << formatString(s);
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

GnomeCustomShortcuts::Result GnomeCustomShortcuts::gsettings(const QStringList& arguments, QString* output) const {
    // The search uses the PATH of the environment given to the constructor, the same one the child
    // process gets.
    const QString program = QStandardPaths::findExecutable(
        QStringLiteral("gsettings"),
        m_environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts));
    if (program.isEmpty())
        return {false, QStringLiteral("the gsettings program is not installed (Debian package libglib2.0-bin)")};
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(program, arguments);
    if (!process.waitForStarted(kGsettingsTimeoutMs))
        return {false, QStringLiteral("gsettings could not be started: %1").arg(process.errorString())};
    if (!process.waitForFinished(kGsettingsTimeoutMs)) {
        process.kill();
        // Gives the killed process a moment to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished(1000);
        return {false, QStringLiteral("gsettings did not finish")};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return {false, why.isEmpty() ? QStringLiteral("gsettings failed (exit code %1)").arg(process.exitCode())
                                     : QStringLiteral("gsettings: %1").arg(why)};
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return {true, {}};
}

GnomeCustomShortcuts::Result GnomeCustomShortcuts::add(const QList<GnomeShortcut>& shortcuts) const {
    QString listText;
    Result result = gsettings({QStringLiteral("get"), kListSchema, kListKey}, &listText);
    if (!result.ok)
        return result;
    // An unreadable list stops everything before the first write, since writing a new list without
    // the old paths would drop the user's other shortcuts.
    const std::optional<QStringList> current = parseStringArray(listText);
    if (!current)
        return {false,
                QStringLiteral("GNOME's list of custom shortcuts could not be read: %1").arg(listText.trimmed())};

    // The entries first, the list last: the list never names an entry that is not written yet.
    QStringList list = *current;
    for (const GnomeShortcut& shortcut : shortcuts) {
        const QString path = entryPath(shortcut.entry);
        // gsettings addresses a relocatable schema as schema:path, because the schema alone does
        // not say which entry is meant.
        const QString schema = kEntrySchema + QLatin1Char(':') + path;
        const std::pair<const char*, QString> keys[] = {
            {"name", shortcut.name}, {"command", shortcut.command}, {"binding", shortcut.binding}};
        for (const auto& [key, value] : keys) {
            result = gsettings({QStringLiteral("set"), schema, QString::fromLatin1(key), formatString(value)});
            if (!result.ok)
                return result;
        }
        if (!list.contains(path))
            list << path;
    }
    // When every path was listed already, the entries have been updated in place and the list
    // needs no write.
    if (list == *current)
        return {true, {}};
    return gsettings({QStringLiteral("set"), kListSchema, kListKey, formatStringArray(list)});
}
