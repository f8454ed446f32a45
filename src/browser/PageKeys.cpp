/*
 * Trims before the empty tests, so a name of only blanks can also take the id, if its setting
 * allows.
 */
#include "PageKeys.h"

#include "TextRules.h"

ElementKeys PrepareElementKeys(Element& element, const AppSettings& settings) {
    ElementKeys keys{TrimWhiteSpace(element.id()), TrimWhiteSpace(element.name())};
    if (settings.nameFromIdIfEmpty && keys.name.isEmpty())
        keys.name = keys.id;
    if (settings.idFromNameIfEmpty && keys.id.isEmpty())
        keys.id = keys.name;
    return keys;
}
