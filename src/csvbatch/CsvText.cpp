/*
 * Tests a field type against a fixed list of names, byte for byte, so "Text" or " text" is
 * refused.
 */
#include "CsvText.h"

#include <array>

namespace csvtext {

bool IsFieldType(const QByteArray& type) {
    static const std::array<const char*, 10> types = {"text",   "password", "checkbox", "hidden", "radio",
                                                      "select", "textarea", "submit",   "image",  "button"};
    for (const char* t : types) {
        if (type == t)
            return true;
    }
    return false;
}

} // namespace csvtext
