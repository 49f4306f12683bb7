/*
 * Serializes the game settings record in one fixed field order. A single template drives both the
 * reader and the writer, so the two orders cannot drift apart. Optional images go through the
 * stream image code.
 */
#include "resources/Game_Settings.h"

#include "data/Support_Stream.h"

namespace {

// An optional image, stored by the image code.
template <typename V>
void ImageField(V& v, std::optional<TBitmap32>& image) {
    // Reading replaces the optional with whatever ReadStreamImage returns. Writing passes null for
    // an absent image.
    if constexpr (V::kReads) image = ReadStreamImage(v.stream);
    else WriteStreamImage(v.stream, image ? &*image : nullptr);
}

// The field list of the record (see CStreamReader).
template <typename V>
void SettingsFields(V& v, RGameSettings& s) {
    v.Bool(s.fullScreen);
    v.Bool(s.interpolate);
    v.Bool(s.noBorder);
    v.Bool(s.showCursor);
    v.Int(s.scaling);
    v.Bool(s.resizable);
    v.Bool(s.stayOnTop);
    v.Int(s.outsideColor);
    v.Bool(s.setResolution);
    v.Int(s.colorDepth);
    v.Int(s.resolution);
    v.Int(s.frequency);
    v.Bool(s.noCaptionButtons);
    v.Bool(s.verticalSync);
    v.Bool(s.blockScreenSaver);
    v.Bool(s.keyF4);
    v.Bool(s.keyF1);
    v.Bool(s.keyEsc);
    v.Bool(s.keyF5F6);
    v.Bool(s.keyF9);
    v.Bool(s.closeAsEsc);
    v.Int(s.priority);
    v.Bool(s.freezeWhenInactive);
    v.Bool(s.showProgressBar);
    // The bar images are in the stream only when the bar is shown. The flag comes earlier in the
    // list, so on reading the condition tests the stored value. When the bar is not shown, both
    // images stay empty after the reset in Read.
    if (s.showProgressBar) {
        ImageField(v, s.barEmpty);
        ImageField(v, s.barFull);
    }
    ImageField(v, s.loadingImage);
    v.Bool(s.transparentLoadingImage);
    v.Int(s.loadingAlpha);
    v.Bool(s.stretchBarImage);
    v.Bool(s.showErrors);
    v.Bool(s.logErrors);
    v.Bool(s.abortOnError);
    v.Bool(s.uninitialisedAsZero);
}

}  // namespace

void RGameSettings::Read(CStream& s) {
    *this = RGameSettings();
    CStreamReader reader(s);
    SettingsFields(reader, *this);
}

void RGameSettings::Write(CStream& s) const {
    CStreamWriter writer(s);
    SettingsFields(writer, const_cast<RGameSettings&>(*this));
}
