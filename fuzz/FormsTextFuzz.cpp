// The forms text of the encrypted encoding, as the decryptor hands it over.
#include "FormsCodec.h"
#include "FuzzSupport.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FormList forms = DecodeFormsText(FuzzBytes(data, size));
    // Whatever was kept is saved and read back unchanged.
    const QByteArray text = EncodeFormsText(forms);
    FUZZ_CHECK(DecodeFormsText(text).forms() == forms.forms());
    return 0;
}
