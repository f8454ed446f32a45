#pragma once

#include "AppSettings.h"

#include <QByteArray>

// settings.dat: a 30-byte header ("Bramblequill settings.dat 4.5" and a zero byte), then the
// fields of AppSettings in their order.
extern const QByteArray kSettingsHeaderText;

// Every field of AppSettings in file order with its name: the one table that the file's writer and
// reader and the tool's listing all follow. The visitor has i32, u32, byte and string, each called
// with the field's name and the field.
template <typename Visitor, typename Settings> void VisitSettingsFields(Visitor& v, Settings& s) {
    v.i32("windowLeft", s.windowLeft);
    v.i32("windowTop", s.windowTop);
    v.i32("windowWidth", s.windowWidth);
    v.i32("windowHeight", s.windowHeight);
    v.i32("windowShowState", s.windowShowState);
    v.i32("splitterPosition", s.splitterPosition);
    v.byte("startWithWindows", s.startWithWindows);
    v.byte("protectWithPassword", s.protectWithPassword);
    v.byte("fillOnlyEmptyFields", s.fillOnlyEmptyFields);
    v.byte("nameFromIdIfEmpty", s.nameFromIdIfEmpty);
    v.byte("idFromNameIfEmpty", s.idFromNameIfEmpty);
    v.byte("useOnClickMethod", s.useOnClickMethod);
    v.i32("pageIdentification", s.pageIdentification);
    v.i32("selectFieldsBy", s.selectFieldsBy);
    v.i32("defaultFillAction", s.defaultFillAction);
    v.i32("defaultFieldsLinking", s.defaultFieldsLinking);
    v.i32("afterGoAction", s.afterGoAction);
    v.byte("minimizeAfterGo", s.minimizeAfterGo);
    v.byte("sortFormsByName", s.sortFormsByName);
    v.string("protectPasswordHash", s.protectPasswordHash);
    v.byte("fullDropDownList", s.fullDropDownList);
    v.i32("reservedA", s.reservedA);
    v.u32("hotKeySave", s.hotKeySave);
    v.u32("hotKeyFill", s.hotKeyFill);
    v.u32("hotKeyFillSubmit", s.hotKeyFillSubmit);
    v.i32("fillSubmitDelayMs", s.fillSubmitDelayMs);
    v.i32("batchDelaySeconds", s.batchDelaySeconds);
    v.i32("generatorLength", s.generatorLength);
    v.byte("generatorLetters", s.generatorLetters);
    v.byte("generatorCapitals", s.generatorCapitals);
    v.byte("generatorDigits", s.generatorDigits);
    v.i32("reservedB", s.reservedB);
    v.byte("formsEncryption", s.formsEncryption);
    v.byte("useCurrentForm", s.useCurrentForm);
    v.string("saltVerifier", s.saltVerifier);
    v.string("saltKey", s.saltKey);
    v.string("saltIv", s.saltIv);
    v.string("passwordVerifier", s.passwordVerifier);
    v.i32("seedVerifier", s.seedVerifier);
    v.i32("seedKey", s.seedKey);
    v.i32("seedIv", s.seedIv);
}

QByteArray EncodeSettings(const AppSettings& settings);

enum class SettingsDecodeResult { Ok, WrongHeader, Truncated };
// Reads over a copy of *settings, which is changed only when the whole file was read. A divider
// position below 180 reads as 180.
SettingsDecodeResult DecodeSettings(const QByteArray& data, AppSettings* settings);
