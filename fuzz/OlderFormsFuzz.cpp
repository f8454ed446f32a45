// A forms file of one of the older layouts (the layout is chosen at build time).
#include "FormsCodec.h"
#include "FuzzSupport.h"
#include "OlderFormsFiles.h"

#include <cstdio>

#ifndef BQ_FUZZ_LAYOUT
#error "BQ_FUZZ_LAYOUT names the OlderLayout to read"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FormList existing;
    existing.AddForm("Login", "Sign in", "http://127.0.0.1/", FillActionFill, LinkByName);
    FormList forms;
    const bool ok = DecodeOlderForms(FuzzBytes(data, size), OlderLayout::BQ_FUZZ_LAYOUT, existing, &forms);
    FUZZ_CHECK(ok || forms.isEmpty());
    for (int i = 0; i < forms.count(); ++i) {
        FUZZ_CHECK(!existing.containsName(forms.name(i)));
        for (const FormField& field : forms.fields(i))
            FUZZ_CHECK(field.id.isEmpty());
    }
    // An imported file is saved in the current encoding and read back unchanged.
    if (ok) {
        FormList again;
        bool headerMatched = false;
        FUZZ_CHECK(DecodePlainForms(EncodePlainForms(forms), FormList(), &again, &headerMatched));
        FUZZ_CHECK(again.forms() == forms.forms());
    }
    return 0;
}
