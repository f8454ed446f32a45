// The update of a form from a CSV file: every layout of the file read, and the values written into
// a form with a field of each kind.
#include "CsvUpdate.h"
#include "FuzzSupport.h"

#include <cstdio>

namespace {

// The static is built on the first call and lives until exit, so every input reuses one path and
// `write` replaces the bytes left by the one before.
FuzzInputFile& InputFile() {
    static FuzzInputFile file;
    return file;
}

FieldList SomeFields() {
    FieldList fields;
    const auto add = [&fields](const char* type, const char* name, const char* id, QList<QByteArray> options = {}) {
        FormField field;
        field.type = type;
        field.name = name;
        field.id = id;
        field.options = std::move(options);
        fields.append(field);
    };
    add("text", "user", "u");
    add("password", "pass", "p");
    add("checkbox", "remember", "r");
    add("radio", "plan", "a");
    add("select", "country", "c", {"Denmark", "Norway", "Sweden"});
    // Has no options, so no option number could be in range; the range check in the fuzz target
    // skips it.
    add("select", "empty", "e");
    add("textarea", "note", "n");
    // Shares its name with the first field but not its id, so a name alone cannot tell the two
    // apart while an id can.
    add("text", "user", "u2");
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString& path = InputFile().write(FuzzBytes(data, size));
    SilentReporter reporter;
    for (CsvLinking linking : {CsvLinking::ByName, CsvLinking::ById, CsvLinking::WithoutLinking}) {
        for (CsvOrientation orientation : {CsvOrientation::Horizontal, CsvOrientation::Vertical}) {
            CsvUpdatePairs pairs;
            const CsvUpdateRead read = ReadUpdatePairs(path, linking, orientation, pairs);
            if (!read.ok()) {
                // `pairs` is new for each layout, so anything found here was left by this failed
                // read.
                FUZZ_CHECK(pairs.keys.isEmpty() && pairs.values.isEmpty());
                continue;
            }
            FUZZ_CHECK(pairs.keys.size() >= pairs.values.size());
            for (qint32 selectFieldsBy : {0, 1}) {
                // Built anew for each setting, so that values written in the first pass cannot
                // hide or cause a failure in the second.
                FieldList fields = SomeFields();
                ApplyUpdatePairs(fields, pairs, linking, selectFieldsBy, reporter);
                FUZZ_CHECK(fields.size() == SomeFields().size());
                for (const FormField& field : fields) {
                    // For "country", with three options, the number must lie from -1 to 2.
                    if (field.type == "select" && !field.options.isEmpty())
                        FUZZ_CHECK(field.valueNumber >= -1 && field.valueNumber < field.options.size());
                }
            }
        }
    }
    return 0;
}
