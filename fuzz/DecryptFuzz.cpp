// The encrypted forms file: the decryptor over the file's bytes, then the forms text it yields.
#include "FormsCipher.h"
#include "FormsCodec.h"
#include "FuzzSupport.h"
#include "Reporter.h"

#include <cstdio>

namespace {

FormsCipher MakeCipher() {
    FormsCipher cipher;
    cipher.keyHex = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";
    cipher.ivHex = "0F1E2D3C4B5A69788796A5B4C3D2E1F00F1E2D3C4B5A69788796A5B4C3D2E1F0";
    return cipher;
}

FuzzInputFile& InputFile() {
    static FuzzInputFile file;
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    FormsCipher cipher = MakeCipher();
    SilentReporter reporter;
    FUZZ_CHECK(cipher.DecryptFileToText(InputFile().write(bytes), reporter));
    FUZZ_CHECK(cipher.text.size() <= bytes.size());
    const FormList forms = DecodeFormsText(cipher.text);

    // The same bytes as plaintext: enciphered and deciphered they come back, blanks padding the
    // last block, up to a first zero byte in each block.
    FormsCipher::Failure failure;
    const auto enciphered = cipher.encrypt(bytes, &failure);
    FUZZ_CHECK(enciphered && enciphered->size() % 32 == 0);
    const auto deciphered = cipher.decrypt(*enciphered, &failure);
    FUZZ_CHECK(deciphered.has_value());
    if (!bytes.contains('\0')) {
        FUZZ_CHECK(deciphered->startsWith(bytes));
        FUZZ_CHECK(deciphered->size() == enciphered->size());
        for (qsizetype i = bytes.size(); i < deciphered->size(); ++i)
            FUZZ_CHECK(deciphered->at(i) == ' ');
    }
    DecodeFormsText(*deciphered);
    return 0;
}
