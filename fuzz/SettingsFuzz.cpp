// settings.dat, and the password check over the salts and seeds it holds.
#include "AppSettings.h"
#include "EncryptionSecrets.h"
#include "FormsCipher.h"
#include "FuzzSupport.h"
#include "SettingsCodec.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppSettings settings;
    const AppSettings defaults;
    const SettingsDecodeResult result = DecodeSettings(FuzzBytes(data, size), &settings);
    if (result != SettingsDecodeResult::Ok) {
        FUZZ_CHECK(settings == defaults); // a file not read completely changes nothing
        return 0;
    }
    FUZZ_CHECK(settings.splitterPosition >= 180);
    AppSettings again;
    FUZZ_CHECK(DecodeSettings(EncodeSettings(settings), &again) == SettingsDecodeResult::Ok);
    FUZZ_CHECK(again == settings);
    // The stored salts and seeds feed the key derivation of any password typed in.
    FormsCipher cipher;
    if (CheckEncryptionPassword("password", settings, cipher)) {
        FUZZ_CHECK(HexKeyBytes(cipher.keyHex).has_value());
        FUZZ_CHECK(HexKeyBytes(cipher.ivHex).has_value());
    }
    DeriveEncryptionKeys("password", settings, cipher);
    FUZZ_CHECK(HexKeyBytes(cipher.keyHex).has_value());
    return 0;
}
