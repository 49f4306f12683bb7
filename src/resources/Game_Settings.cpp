#include "resources/Game_Settings.h"

#include "data/Support_Stream.h"

void RGameSettings::Read(CStream& s) {
    *this = RGameSettings();
    fullScreen = s.ReadBool();
    interpolate = s.ReadBool();
    noBorder = s.ReadBool();
    showCursor = s.ReadBool();
    scaling = s.ReadInt();
    resizable = s.ReadBool();
    stayOnTop = s.ReadBool();
    outsideColor = s.ReadInt();
    setResolution = s.ReadBool();
    colorDepth = s.ReadInt();
    resolution = s.ReadInt();
    frequency = s.ReadInt();
    noCaptionButtons = s.ReadBool();
    verticalSync = s.ReadBool();
    blockScreenSaver = s.ReadBool();
    keyF4 = s.ReadBool();
    keyF1 = s.ReadBool();
    keyEsc = s.ReadBool();
    keyF5F6 = s.ReadBool();
    keyF9 = s.ReadBool();
    closeAsEsc = s.ReadBool();
    priority = s.ReadInt();
    freezeWhenInactive = s.ReadBool();
    showProgressBar = s.ReadBool();
    if (showProgressBar) {
        barEmpty = ReadStreamImage(s);
        barFull = ReadStreamImage(s);
    }
    loadingImage = ReadStreamImage(s);
    transparentLoadingImage = s.ReadBool();
    loadingAlpha = s.ReadInt();
    stretchBarImage = s.ReadBool();
    showErrors = s.ReadBool();
    logErrors = s.ReadBool();
    abortOnError = s.ReadBool();
    uninitialisedAsZero = s.ReadBool();
}

void RGameSettings::Write(CStream& s) const {
    s.WriteBool(fullScreen);
    s.WriteBool(interpolate);
    s.WriteBool(noBorder);
    s.WriteBool(showCursor);
    s.WriteInt(scaling);
    s.WriteBool(resizable);
    s.WriteBool(stayOnTop);
    s.WriteInt(outsideColor);
    s.WriteBool(setResolution);
    s.WriteInt(colorDepth);
    s.WriteInt(resolution);
    s.WriteInt(frequency);
    s.WriteBool(noCaptionButtons);
    s.WriteBool(verticalSync);
    s.WriteBool(blockScreenSaver);
    s.WriteBool(keyF4);
    s.WriteBool(keyF1);
    s.WriteBool(keyEsc);
    s.WriteBool(keyF5F6);
    s.WriteBool(keyF9);
    s.WriteBool(closeAsEsc);
    s.WriteInt(priority);
    s.WriteBool(freezeWhenInactive);
    s.WriteBool(showProgressBar);
    if (showProgressBar) {
        WriteStreamImage(s, barEmpty ? &*barEmpty : nullptr);
        WriteStreamImage(s, barFull ? &*barFull : nullptr);
    }
    WriteStreamImage(s, loadingImage ? &*loadingImage : nullptr);
    s.WriteBool(transparentLoadingImage);
    s.WriteInt(loadingAlpha);
    s.WriteBool(stretchBarImage);
    s.WriteBool(showErrors);
    s.WriteBool(logErrors);
    s.WriteBool(abortOnError);
    s.WriteBool(uninitialisedAsZero);
}
