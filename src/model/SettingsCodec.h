#pragma once

#include "AppSettings.h"

#include <QByteArray>

// settings.dat: a 30-byte header ("Bramblequill settings.dat 4.5" and a zero byte), then the
// fields of AppSettings in their order.
extern const QByteArray kSettingsHeaderText;

QByteArray EncodeSettings(const AppSettings& settings);

enum class SettingsDecodeResult { Ok, WrongHeader, Truncated };
// Reads over a copy of *settings, which is changed only when the whole file was read. A divider
// position below 180 reads as 180.
SettingsDecodeResult DecodeSettings(const QByteArray& data, AppSettings* settings);
