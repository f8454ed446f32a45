#include "PageScript.h"

#include <QStringList>

const QString& PageHelperSource() {
    // The helper goes to every document the program touches, and the page parses it each time: its
    // comments and indents stay here. Only whole lines of comment go, so a "//" inside a string (the
    // search for custom elements has one) stays, and every line ends where it did.
    static const QString source = [] {
        QStringList lines;
        for (const QString& line : QString::fromLatin1(kPageHelperScript).split(QLatin1Char('\n'))) {
            const QString code = line.trimmed();
            if (!code.isEmpty() && !code.startsWith(QLatin1String("//"))) {
                lines.append(code);
            }
        }
        return lines.join(QLatin1Char('\n'));
    }();
    return source;
}
