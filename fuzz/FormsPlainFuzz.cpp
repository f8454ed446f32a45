// The forms file in the plain encoding (forms.dat and exported files).
#include "FormsCodec.h"
#include "FuzzSupport.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    FormList forms;
    bool headerMatched = false;
    const bool ok = DecodePlainForms(bytes, FormList(), &forms, &headerMatched);
    FUZZ_CHECK(ok || forms.isEmpty());
    FUZZ_CHECK(!ok || headerMatched);
    if (!ok)
        return 0;
    // What was read is written back as it was read: a second load of the saved file gives the
    // same forms, names included (they are unique already).
    const QByteArray saved = EncodePlainForms(forms);
    FormList again;
    FUZZ_CHECK(DecodePlainForms(saved, FormList(), &again, &headerMatched));
    FUZZ_CHECK(again.forms() == forms.forms());
    // Loaded after the forms already in the list, every name is changed to stay unique.
    FormList appended;
    FUZZ_CHECK(DecodePlainForms(saved, forms, &appended, &headerMatched));
    FUZZ_CHECK(appended.count() == forms.count());
    for (int i = 0; i < appended.count(); ++i)
        FUZZ_CHECK(!forms.containsName(appended.name(i)));
    return 0;
}
