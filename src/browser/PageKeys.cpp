#include "PageKeys.h"

namespace {

bool isPageWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

QByteArray TrimPageWhiteSpace(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isPageWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isPageWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

ElementKeys PrepareElementKeys(Element& element, const AppSettings& settings) {
    ElementKeys keys{TrimPageWhiteSpace(element.id()), TrimPageWhiteSpace(element.name())};
    if (settings.nameFromIdIfEmpty && keys.name.isEmpty())
        keys.name = keys.id;
    if (settings.idFromNameIfEmpty && keys.id.isEmpty())
        keys.id = keys.name;
    return keys;
}
